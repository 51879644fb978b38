/*
 * Turns document text into a tree of pages and annotations and back into text without losing
 * members it does not know. Parsing first runs the text through ReadIndexedDocument, then moves
 * each list out of its JSON object into a vector and leaves null under the key. Writing copies the
 * objects and puts the lists back under those keys; as the JSON type keeps insertion order, they
 * return to their old positions. Shape errors travel as exceptions inside the parser and come out
 * as nullopt with a reason.
 */
#include "docuworks/standin/standin_document.h"

#include <exception>
#include <limits>
#include <utility>

#include "docuworks/standin/standin_index.h"

namespace limesifter::standin {
namespace {

constexpr const char* kPages = kPagesMember;
constexpr const char* kAnnotations = kAnnotationsMember;
constexpr const char* kChildren = kChildrenMember;
constexpr const char* kType = kTypeMember;
constexpr const char* kAttributes = kAttributesMember;

// Thrown only inside this file, caught by ParseDocument.
struct ShapeError {
  std::string reason;
};

[[noreturn]] void Fail(std::string reason) { throw ShapeError{std::move(reason)}; }

// The unsigned case has to come first, because is_number_integer() is also true for unsigned
// values. Read as int64, 18446744073709551615 would become -1 and pass; here it is compared
// unsigned with 2147483647 and refused.
bool FitsInt32(const Json& value) {
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>() <=
           static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  }
  if (value.is_number_integer()) {
    std::int64_t v = value.get<std::int64_t>();
    return v >= std::numeric_limits<std::int32_t>::min() &&
           v <= std::numeric_limits<std::int32_t>::max();
  }
  return false;
}

// Declared ahead because the two readers call each other, one level deeper each time.
std::vector<Annotation> ReadAnnotations(Json& list, const std::string& where,
                                        int depth);

// Consumes the object: its members are moved into the result, so the caller's JSON is spent
// afterwards. Type and attributes are checked up front, which is what lets the accessors below
// rely on them for parsed annotations.
Annotation ReadAnnotation(Json& object, const std::string& where, int depth) {
  if (!object.is_object()) Fail(where + " is not an object");
  auto type = object.find(kType);
  if (type == object.end()) Fail(where + " has no \"type\"");
  if (!FitsInt32(*type)) Fail(where + ": \"type\" is not a 32-bit integer");
  auto attributes = object.find(kAttributes);
  if (attributes == object.end()) Fail(where + " has no \"attributes\"");
  if (!attributes->is_object()) {
    Fail(where + ": \"attributes\" is not an object");
  }
  Annotation annotation;
  auto children = object.find(kChildren);
  if (children != object.end()) {
    // Top-level annotations have depth 1, so one at kMaxAnnotationDepth is accepted as long as it
    // has no "children" member; even an empty list there is refused. Checking before the call
    // bounds the recursion.
    if (depth >= kMaxAnnotationDepth) Fail(where + " is nested too deeply");
    annotation.children = ReadAnnotations(*children, where + ".children",
                                          depth + 1);
    *children = nullptr;
  }
  annotation.members = std::move(object);
  return annotation;
}

std::vector<Annotation> ReadAnnotations(Json& list, const std::string& where,
                                        int depth) {
  if (!list.is_array()) Fail(where + " is not an array");
  std::vector<Annotation> annotations;
  annotations.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    annotations.push_back(ReadAnnotation(
        list[i], where + "[" + std::to_string(i) + "]", depth));
  }
  return annotations;
}

Json AnnotationToJson(const Annotation& annotation) {
  Json object = annotation.members;
  // The null left by ReadAnnotation marks that the file had a "children" member, so an empty list
  // is written back as an empty list. An annotation with neither the key nor children gets no such
  // member.
  if (object.contains(kChildren) || !annotation.children.empty()) {
    Json list = Json::array();
    for (const Annotation& child : annotation.children) {
      list.push_back(AnnotationToJson(child));
    }
    object[kChildren] = std::move(list);
  }
  return object;
}

Json PageToJson(const Page& page) {
  Json object = page.members;
  Json list = Json::array();
  for (const Annotation& annotation : page.annotations) {
    list.push_back(AnnotationToJson(annotation));
  }
  // Written even when empty, since ParseDocument refuses a page without "annotations".
  object[kAnnotations] = std::move(list);
  return object;
}

}  // namespace

std::int32_t Annotation::Type() const {
  auto type = members.find(kType);
  // Parsed annotations have passed this test already; the fallback to 0 serves those built in
  // code.
  if (type == members.end() || !FitsInt32(*type)) return 0;
  return type->get<std::int32_t>();
}

const Json& Annotation::Attributes() const {
  // Static, so that the reference returned for missing attributes outlives the call.
  static const Json kNone = Json::object();
  auto attributes = members.find(kAttributes);
  if (attributes == members.end() || !attributes->is_object()) return kNone;
  return *attributes;
}

std::optional<std::uint32_t> Annotation::IntegerAttribute(
    const std::string& name) const {
  const Json& attributes = Attributes();
  auto value = attributes.find(name);
  if (value == attributes.end()) return std::nullopt;
  if (value->is_number_unsigned()) {
    std::uint64_t v = value->get<std::uint64_t>();
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(v);
  }
  if (value->is_number_integer()) {
    std::int64_t v = value->get<std::int64_t>();
    // Negative values are kept as their 32-bit pattern: -1 comes back as 4294967295, the same as
    // an attribute stored as 4294967295. Anything below -2147483648 or above 4294967295 gives
    // nullopt.
    if (v < std::numeric_limits<std::int32_t>::min() ||
        v > static_cast<std::int64_t>(std::numeric_limits<std::uint32_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(v);
  }
  return std::nullopt;
}

std::optional<Document> ParseDocument(const std::string& text,
                                      std::string* reason) {
  try {
    // Must precede Json::parse and the recursive readers, as it is what turns away text nested too
    // deeply. It is handed `reason` itself, so no message is added here.
    if (!ReadIndexedDocument(text, reason)) return std::nullopt;
    Json root = Json::parse(text);
    if (!root.is_object()) Fail("the file is not a JSON object");
    auto version = root.find(kFormatMember);
    if (version == root.end()) {
      Fail(std::string("no \"") + kFormatMember + "\" member");
    }
    // The kind is tested as well as the value because JSON numbers compare across kinds: a
    // floating-point 1.0 equals the integer 1 and would otherwise pass.
    if (!version->is_number_integer() || *version != kFormatVersion) {
      Fail(std::string("\"") + kFormatMember + "\" is not " +
           std::to_string(kFormatVersion));
    }
    auto pages = root.find(kPages);
    if (pages == root.end()) Fail("no \"pages\"");
    if (!pages->is_array()) Fail("\"pages\" is not an array");
    if (pages->empty()) Fail("\"pages\" is empty");
    Document document;
    document.pages.reserve(pages->size());
    for (std::size_t i = 0; i < pages->size(); ++i) {
      std::string where = "pages[" + std::to_string(i) + "]";
      Json& object = (*pages)[i];
      if (!object.is_object()) Fail(where + " is not an object");
      auto annotations = object.find(kAnnotations);
      if (annotations == object.end()) Fail(where + " has no \"annotations\"");
      Page page;
      page.annotations =
          ReadAnnotations(*annotations, where + ".annotations", 1);
      *annotations = nullptr;
      page.members = std::move(object);
      document.pages.push_back(std::move(page));
    }
    *pages = nullptr;
    // Moved last, because `pages` points into root and is used up to this point.
    document.members = std::move(root);
    return document;
  } catch (const ShapeError& e) {
    if (reason) *reason = e.reason;
  } catch (const Json::exception& e) {
    if (reason) *reason = std::string("not JSON: ") + e.what();
  }
  return std::nullopt;
}

// Works on a copy, so the document is left as it was.
Json DocumentToJson(const Document& document) {
  Json root = document.members;
  Json list = Json::array();
  for (const Page& page : document.pages) list.push_back(PageToJson(page));
  root[kPages] = std::move(list);
  if (!root.contains(kFormatMember)) {
    // A document built in code rather than read: name the format first.
    Json named = Json::object();
    named[kFormatMember] = kFormatVersion;
    // Assigning to a new key appends it, so the remaining members follow the format member in
    // their old order.
    for (auto& [key, value] : root.items()) named[key] = value;
    root = std::move(named);
  }
  return root;
}

std::string SerializeDocument(const Document& document) {
  // dump() throws on a string that is not valid UTF-8, which can matter for members set in code.
  return DocumentToJson(document).dump(2) + "\n";
}

bool IsLimeMarker(const Annotation& annotation) {
  // A missing or non-integer colour is nullopt, which compares unequal to the lime value. Whether
  // the annotation is at the top level is not checked here; the caller must pass one that is.
  return annotation.Type() == ANNOTATION_TYPE_STICKY_NOTE &&
         annotation.IntegerAttribute(FILL_COLOR_ATTRIBUTE) == LIME_FILL_COLOR;
}

}  // namespace limesifter::standin
