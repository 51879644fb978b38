// The stand-in library's own reading of a document (ReadIndexedDocument) over
// any text, against JSON libraries' own acceptance tests: it accepts a text
// exactly when nlohmann_json and RapidJSON both take it for JSON (numbers
// that RapidJSON calls too large are refused, a zero byte anywhere too),
// nothing is nested deeper than 512 brackets and the JSON has the format's
// shape; its pages, annotations, types and integer attributes are those of
// the JSON; and what it writes (the document, a page alone, the document
// after removing an annotation or inserting pages) is the JSON it should
// be, written the same when read and written again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>
#include <set>
#include <string>
#include <vector>

#include "standin/standin_format.h"
#include "standin/standin_index.h"
#include "standin/standin_json.h"
#include "standin/standin_json_print.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using limesifter::DwAnnotation;
using limesifter::fuzz::Escaped;
using namespace limesifter::standin;
using Json = nlohmann::ordered_json;

// Whether some object of `text` names a member twice (then JSON readers may
// differ on which one counts, and the comparisons with the JSON are left
// out) and how deep brackets nest.
class Survey : public nlohmann::json_sax<Json> {
 public:
  bool duplicate = false;
  int deepest = 0;
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override {
    names_.emplace_back();
    Deeper();
    return true;
  }
  bool key(string_t& name) override {
    duplicate = duplicate || !names_.back().insert(name).second;
    return true;
  }
  bool end_object() override {
    names_.pop_back();
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    names_.emplace_back();
    Deeper();
    return true;
  }
  bool end_array() override {
    names_.pop_back();
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  void Deeper() { deepest = std::max(deepest, ++depth_); }
  std::vector<std::set<std::string>> names_;
  int depth_ = 0;
};

// RapidJSON's own acceptance: its reader over the text after a byte order
// mark, with a handler that takes everything.
bool RapidJsonAccepts(const std::string& text) {
  const std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  rapidjson::MemoryStream stream(text.data() + start, text.size() - start);
  rapidjson::Reader reader;
  rapidjson::BaseReaderHandler<> handler;
  return !reader
              .Parse<rapidjson::kParseIterativeFlag |
                     rapidjson::kParseValidateEncodingFlag>(stream, handler)
              .IsError();
}

bool IsInt32(const Json& value) {
  if (value.is_number_unsigned()) {
    return value.get<std::uint64_t>() <=
           static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
  }
  if (!value.is_number_integer()) return false;
  const auto v = value.get<std::int64_t>();
  return v >= std::numeric_limits<std::int32_t>::min() &&
         v <= std::numeric_limits<std::int32_t>::max();
}

// The format's shape, as its documentation states it, on the JSON.
bool AnnotationsHold(const Json& list, int level) {
  if (!list.is_array()) return false;
  for (const Json& annotation : list) {
    if (!annotation.is_object()) return false;
    auto type = annotation.find(kTypeMember);
    auto attributes = annotation.find(kAttributesMember);
    auto children = annotation.find(kChildrenMember);
    if (type == annotation.end() || !IsInt32(*type) ||
        attributes == annotation.end() || !attributes->is_object()) {
      return false;
    }
    if (children != annotation.end() &&
        (level >= kMaxAnnotationDepth || !AnnotationsHold(*children, level + 1))) {
      return false;
    }
  }
  return true;
}

bool HasTheShape(const Json& json) {
  if (!json.is_object()) return false;
  auto version = json.find(kFormatMember);
  auto pages = json.find(kPagesMember);
  if (version == json.end() || !version->is_number_integer() ||
      *version != kFormatVersion || pages == json.end() || !pages->is_array() ||
      pages->empty()) {
    return false;
  }
  for (const Json& page : *pages) {
    if (!page.is_object()) return false;
    auto annotations = page.find(kAnnotationsMember);
    if (annotations == page.end() || !AnnotationsHold(*annotations, 1)) {
      return false;
    }
  }
  return true;
}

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
  FUZZ_CHECK(document.has_value() || !reason.empty(),
             "refused without a reason: " + Escaped(text));

  // JSON as both libraries take it; nlohmann_json takes a zero byte for the
  // end of the text.
  Survey survey;
  const bool is_json = std::memchr(text.data(), 0, text.size()) == nullptr &&
                       Json::sax_parse(text, &survey) && RapidJsonAccepts(text);
  FUZZ_CHECK(is_json || !document,
             "accepted what is not JSON: " + Escaped(text));
  if (!is_json) return 0;
  if (survey.deepest > kMaxJsonDepth) {
    FUZZ_CHECK(!document, "accepted brackets nested " +
                              std::to_string(survey.deepest) + " deep: " +
                              Escaped(text));
    return 0;
  }
  if (survey.duplicate) return 0;
  const Json json = Json::parse(text);
  FUZZ_CHECK(document.has_value() == HasTheShape(json),
             std::string(document ? "accepted" : "refused (" + reason + ")") +
                 " against the format's shape: " + Escaped(text));
  if (!document) return 0;

  // Written, read and written again: the same text.
  const std::string written = Written(*document);
  auto again = ReadIndexedDocument(written);
  FUZZ_CHECK(again.has_value() && Written(*again) == written,
             "its own text does not read back the same: " + Escaped(written));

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
