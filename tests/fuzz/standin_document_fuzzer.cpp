// Sketches over any text: ReadSketchDocument reads what the library reads
// and refuses what it refuses, with a reason; what SketchText and the
// page-lines layout write from a sketch reads back as the same sketch and is
// written the same again; it holds the same JSON as the input did; and a
// sketch's fill colours are what the library reads.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "standin/standin_index.h"
#include "standin/standin_sketch.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using limesifter::fuzz::Escaped;
using namespace limesifter::standin;
using Json = nlohmann::json;  // members unordered: sketches write their own order

// Whether some object of `text` names a member twice: then "the same JSON"
// is a matter of which one counts.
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

std::string PageLines(const SketchDocument& document) {
  StringSink sink;
  SketchWriter writer(sink, document.members, SketchWriter::Layout::kPageLines);
  for (const SketchPage& page : document.pages) writer.Page(page);
  writer.Finish();
  return sink.text;
}

// The sketch's annotations against the library's index of the same text:
// types, children and the fill colour as the library reads it.
void SameAsIndex(const IndexedDocument& index, AnnotationList list,
                 const std::vector<SketchAnnotation>& annotations,
                 const std::string& shown) {
  FUZZ_CHECK(list.count == annotations.size(), "annotation count: " + shown);
  for (std::uint32_t i = 0; i < list.count; ++i) {
    const std::uint32_t at = index.Item(list, i);
    const AnnotationEntry& entry = index.annotations[at];
    const SketchAnnotation& annotation = annotations[i];
    FUZZ_CHECK(entry.type == annotation.type, "type: " + shown);
    FUZZ_CHECK(IntegerAttribute(index, at, limesifter::FILL_COLOR_ATTRIBUTE) ==
                   annotation.FillColour(),
               "fill colour: " + shown);
    SameAsIndex(index, entry.children, annotation.children, shown);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string reason;
  const std::optional<SketchDocument> sketch = ReadSketchDocument(text, &reason);
  const std::optional<IndexedDocument> index = ReadIndexedDocument(text);
  FUZZ_CHECK(sketch.has_value() == index.has_value(),
             std::string(sketch ? "only the sketch" : "only the library") +
                 " reads " + Escaped(text));
  if (!sketch) {
    FUZZ_CHECK(!reason.empty(), "refused without a reason: " + Escaped(text));
    return 0;
  }
  const std::string shown = Escaped(text);
  FUZZ_CHECK(sketch->pages.size() == index->PageCount(), "page count: " + shown);
  for (std::size_t p = 0; p < index->PageCount(); ++p) {
    SameAsIndex(*index, index->pages[index->PageAt(p)].top,
                sketch->pages[p].annotations, shown);
  }

  const std::string written = SketchText(*sketch);
  FUZZ_CHECK(!written.empty() && written.back() == '\n',
             "file text without a final newline: " + Escaped(written));
  std::string again_reason;
  const std::optional<SketchDocument> again =
      ReadSketchDocument(written, &again_reason);
  FUZZ_CHECK(again.has_value(), "its own file text is refused (" +
                                    again_reason + "): " + Escaped(written));
  FUZZ_CHECK(*again == *sketch,
             "reads back as another sketch: " + Escaped(written));
  FUZZ_CHECK(SketchText(*again) == written,
             "file text changes when read and written again: " + Escaped(written));

  const std::string lines = PageLines(*sketch);
  const std::optional<SketchDocument> from_lines = ReadSketchDocument(lines);
  FUZZ_CHECK(from_lines.has_value() && *from_lines == *sketch,
             "the page-lines text reads back as another sketch: " +
                 Escaped(lines));

  DuplicateMembers duplicates;
  if (std::memchr(text.data(), 0, text.size()) != nullptr ||
      !Json::sax_parse(text, &duplicates) || duplicates.found) {
    return 0;
  }
  const Json json = Json::parse(text);
  FUZZ_CHECK(Json::parse(written) == json,
             "the file text holds other JSON than " + shown + ": " +
                 Escaped(written));
  FUZZ_CHECK(Json::parse(lines) == json,
             "the page-lines text holds other JSON than " + shown + ": " +
                 Escaped(lines));
  return 0;
}
