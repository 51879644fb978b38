// The stand-in library's own reading of a document (ReadIndexedDocument) over
// any text, against an independent JSON reader: it accepts what
// ParseDocument accepts; its pages, annotations, types and integer
// attributes are those of the JSON; and what it writes (the document, a page
// alone, the document after removing an annotation or inserting pages) is
// the JSON it should be, written the same when read and written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "docuworks/standin/standin_document.h"
#include "docuworks/standin/standin_index.h"
#include "docuworks/standin/standin_json_print.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using limesifter::DwAnnotation;
using limesifter::fuzz::Escaped;
using namespace limesifter::standin;
using Json = nlohmann::ordered_json;

// Whether some object of `text` names a member twice: then JSON readers may
// differ on which one counts, and the JSON comparisons are left out.
class DuplicateMembers : public nlohmann::json_sax<Json> {
 public:
  bool found = false;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    names_.emplace_back();
    return true;
  }
  bool key(string_t& name) override {
    found = found || !names_.back().insert(name).second;
    return true;
  }
  bool end_object() override {
    names_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  std::vector<std::set<std::string>> names_;
};

std::string Written(const IndexedDocument& document) {
  StringSink sink;
  JsonPrinter out(sink);
  WriteDocument(document, out);
  return sink.text;
}

std::string WrittenPage(const IndexedDocument& document, std::size_t position) {
  StringSink sink;
  JsonPrinter out(sink);
  WriteOnePage(document, position, out);
  return sink.text;
}

// What the JSON reader makes of a written text; null when it is no JSON.
Json Read(const std::string& text) {
  Json json = Json::parse(text, nullptr, false);
  return json.is_discarded() ? Json() : json;
}

// The value an integer attribute should read as: from -2^31 to 2^32-1,
// negative ones as their bit pattern.
std::optional<std::uint32_t> ExpectedInteger(const Json& attributes,
                                             const std::string& name) {
  auto found = attributes.find(name);
  if (found == attributes.end()) return std::nullopt;
  if (found->is_number_unsigned()) {
    auto value = found->get<std::uint64_t>();
    if (value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  }
  if (found->is_number_integer()) {
    auto value = found->get<std::int64_t>();
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > static_cast<std::int64_t>(
                    std::numeric_limits<std::uint32_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
  }
  return std::nullopt;
}

class Check {
 public:
  explicit Check(const std::string& text) : shown_(Escaped(text)) {}

  // The list of annotations `list` of `document` is the JSON array `json`.
  void List(const IndexedDocument& document, AnnotationList list,
            const Json& json) {
    FUZZ_CHECK(json.is_array() && list.count == json.size(),
               "annotation count " + std::to_string(list.count) + ", JSON " +
                   json.dump() + ": " + shown_);
    for (std::uint32_t i = 0; i < list.count; ++i) {
      const std::uint32_t index = document.Item(list, i);
      const AnnotationEntry& entry = document.annotations[index];
      const Json& object = json[i];
      FUZZ_CHECK(entry.type == object["type"].get<std::int64_t>() ||
                     static_cast<std::uint32_t>(entry.type) ==
                         object["type"].get<std::uint64_t>(),
                 "type " + std::to_string(entry.type) + " of " + object.dump() +
                     ": " + shown_);
      const Json& attributes = object["attributes"];
      std::vector<std::string> names = {"%FillColor"};
      for (auto member = attributes.begin();
           member != attributes.end() && names.size() < 16; ++member) {
        names.push_back(member.key());
      }
      for (const std::string& name : names) {
        FUZZ_CHECK(IntegerAttribute(document, index, name) ==
                       ExpectedInteger(attributes, name),
                   "attribute \"" + Escaped(name) + "\" of " +
                       attributes.dump() + ": " + shown_);
      }
      auto children = object.find("children");
      if (children == object.end()) {
        FUZZ_CHECK(entry.children.count == 0,
                   "children without a member: " + shown_);
      } else {
        List(document, entry.children, *children);
      }
    }
  }

  void Equal(const std::string& written, const Json& expected,
             const std::string& what) {
    FUZZ_CHECK(Read(written) == expected, what + " of " + shown_ + " is " +
                                              Escaped(written) + ", not " +
                                              Escaped(expected.dump()));
  }

 private:
  std::string shown_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string reason;
  std::optional<IndexedDocument> document = ReadIndexedDocument(text, &reason);
  const bool parsed = ParseDocument(text).has_value();
  FUZZ_CHECK(document.has_value() == parsed,
             std::string(parsed ? "only ParseDocument" : "only the library") +
                 " accepts " + Escaped(text));
  if (!document) {
    FUZZ_CHECK(!reason.empty(), "refused without a reason: " + Escaped(text));
    return 0;
  }

  // Written, read and written again: the same text.
  const std::string written = Written(*document);
  auto again = ReadIndexedDocument(written);
  FUZZ_CHECK(again.has_value() && Written(*again) == written,
             "its own text does not read back the same: " + Escaped(written));

  DuplicateMembers duplicates;
  if (!Json::sax_parse(text, &duplicates) || duplicates.found) return 0;
  const Json json = Json::parse(text);
  const Json& pages = json["pages"];
  Check check(text);

  FUZZ_CHECK(document->PageCount() == pages.size(),
             "page count: " + Escaped(text));
  for (std::size_t p = 0; p < document->PageCount(); ++p) {
    check.List(*document, document->pages[document->PageAt(p)].top,
               pages[p]["annotations"]);
  }
  check.Equal(written, json, "the document");

  for (std::size_t p = 0; p < std::min<std::size_t>(pages.size(), 3); ++p) {
    Json one = json;
    one["pages"] = Json::array({pages[p]});
    check.Equal(WrittenPage(*document, p), one, "page " + std::to_string(p));
  }

  // The first page's first annotation removed, then the first child of
  // whatever annotation has one.
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const AnnotationList top = document->pages[document->PageAt(p)].top;
    if (top.count == 0) continue;
    IndexedDocument changed = *ReadIndexedDocument(text);
    std::vector<DwAnnotation> removed;
    RemoveAnnotation(changed, changed.Item(top, 0), &removed);
    Json expected = json;
    expected["pages"][p]["annotations"].erase(0);
    check.Equal(Written(changed), expected,
                "removing the first annotation of page " + std::to_string(p));
    break;
  }
  for (std::uint32_t a = 0; a < document->annotations.size(); ++a) {
    const AnnotationEntry& entry = document->annotations[a];
    if (entry.children.count == 0) continue;
    // Where the annotation stands: its page's list and the path down to it.
    std::vector<std::size_t> path;
    for (std::uint32_t at = a; at != kNoAnnotation;) {
      const AnnotationEntry& step = document->annotations[at];
      const AnnotationList list =
          step.parent == kNoAnnotation
              ? document->pages[step.page].top
              : document->annotations[step.parent].children;
      std::size_t position = 0;
      while (document->Item(list, position) != at) ++position;
      path.push_back(position);
      at = step.parent;
    }
    std::size_t page = 0;
    while (document->PageAt(page) != entry.page) ++page;
    Json expected = json;
    Json* list = &expected["pages"][page]["annotations"];
    for (auto step = path.rbegin(); step != path.rend(); ++step) {
      list = &(*list)[*step]["children"];
    }
    list->erase(0);
    IndexedDocument changed = *ReadIndexedDocument(text);
    std::vector<DwAnnotation> removed;
    RemoveAnnotation(changed, changed.Item(changed.annotations[a].children, 0),
                     &removed);
    check.Equal(Written(changed), expected, "removing a first child");
    break;
  }

  // The document's pages inserted into itself, in the middle.
  {
    IndexedDocument target = *ReadIndexedDocument(text);
    const std::size_t before = target.PageCount() / 2;
    InsertPages(target, before, *ReadIndexedDocument(text));
    Json expected = json;
    Json spliced = Json::array();
    for (std::size_t p = 0; p < before; ++p) spliced.push_back(pages[p]);
    for (const Json& page : pages) spliced.push_back(page);
    for (std::size_t p = before; p < pages.size(); ++p)
      spliced.push_back(pages[p]);
    expected["pages"] = spliced;
    check.Equal(Written(target), expected,
                "inserting its pages at " + std::to_string(before));
  }
  return 0;
}
