// Documents described in a few lines: the one description of a stand-in
// document outside the library's index. SketchText and SketchWriter write a
// file's text from it, ReadSketch reads a file's text into it; the host's
// tools, the tests, the fuzzers and the benchmark's documents use them.
//
//   Sketch pages = {{"p1", {LimeNote("first"), Note(kYellow)}},
//                   {"p2", {Group({LimeNote("nested")})}}};
//   files.Put("C:\\docs\\a.xdw", SketchText(pages));
//
// The members the format names ("standin-document", "pages",
// "annotations", "type", "attributes", "children") are fields; a page's
// "content" is a field too; every other member is kept as its name and its
// value's JSON text, in order. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/document_library.h"
#include "standin/standin_files.h"
#include "standin/standin_json_print.h"

namespace limesifter::standin {

// One JSON value, as its text without blanks between tokens: made from a
// string (which becomes a JSON string), from an integer, or from JSON text
// as it is.
class SketchValue {
 public:
  SketchValue() = default;  // null
  SketchValue(const char* text);  // NOLINT: a string is the usual value
  SketchValue(const std::string& text);  // NOLINT
  static SketchValue Number(std::int64_t value);
  // `json` must be one JSON value; it is written as it is.
  static SketchValue Json(std::string json);

  const std::string& json() const { return json_; }
  // The characters of a string, escapes decoded; nullopt for another value.
  std::optional<std::string> AsString() const;
  // An integer without fraction or exponent that fits 64 bits.
  std::optional<std::int64_t> AsInteger() const;
  // A string's characters; any other value's JSON text.
  std::string Text() const;

 private:
  std::string json_ = "null";
};

inline bool operator==(const SketchValue& a, const SketchValue& b) {
  return a.json() == b.json();
}

struct SketchMember {
  std::string name;
  SketchValue value;
};

inline bool operator==(const SketchMember& a, const SketchMember& b) {
  return a.name == b.name && a.value == b.value;
}

using SketchMembers = std::vector<SketchMember>;

struct SketchAnnotation {
  std::int32_t type = ANNOTATION_TYPE_STICKY_NOTE;
  SketchMembers attributes;
  std::vector<SketchAnnotation> children;
  SketchMembers members;  // besides "type", "attributes" and "children"
  // "children": [] is written when there are none.
  bool empty_children = false;

  // "%FillColor" as the library reads it: the last attribute of that name,
  // when it is an integer from -2^31 to 2^32-1 (as its 32-bit pattern).
  std::optional<std::uint32_t> FillColour() const;
  // The member "label" when it is a string; "" otherwise.
  std::string Label() const;
};

inline bool operator==(const SketchAnnotation& a, const SketchAnnotation& b) {
  return a.type == b.type && a.attributes == b.attributes &&
         a.children == b.children && a.members == b.members &&
         a.empty_children == b.empty_children;
}

// A sticky note whose fill colour is lime: at the top of a page, it marks
// the page.
bool IsLimeMarker(const SketchAnnotation& annotation);

struct SketchPage {
  SketchPage(std::optional<SketchValue> content = std::nullopt,  // NOLINT
             std::vector<SketchAnnotation> annotations = {},
             SketchMembers members = {})
      : content(std::move(content)),
        annotations(std::move(annotations)),
        members(std::move(members)) {}

  std::optional<SketchValue> content;  // none: no "content"
  std::vector<SketchAnnotation> annotations;
  SketchMembers members;  // besides "content" and "annotations"

  // The content's Text(); "" without content.
  std::string ContentText() const;
};

inline bool operator==(const SketchPage& a, const SketchPage& b) {
  return a.content == b.content && a.annotations == b.annotations &&
         a.members == b.members;
}

using Sketch = std::vector<SketchPage>;

struct SketchDocument {
  SketchMembers members;  // besides "standin-document" and "pages"
  Sketch pages;
};

inline bool operator==(const SketchDocument& a, const SketchDocument& b) {
  return a.members == b.members && a.pages == b.pages;
}

// A sticky note with that colour (none: no "%FillColor"), labelled when a
// label is given; one of another type; a group (type 32790) of children.
SketchAnnotation Note(std::optional<std::uint32_t> colour,
                      std::string label = "");
SketchAnnotation LimeNote(std::string label = "");
SketchAnnotation AnnotationOf(std::int32_t type,
                              std::optional<std::uint32_t> colour,
                              std::string label = "");
SketchAnnotation Group(std::vector<SketchAnnotation> children,
                       std::string label = "");

// Writes a document's text page by page, for documents too large to be
// described whole. Members are written in this order: "standin-document",
// the document's members, "pages"; in a page "content", "annotations", its
// members; in an annotation "type", "attributes", its members, "children".
class SketchWriter {
 public:
  enum class Layout {
    kIndented,   // as the library writes its files (JsonPrinter)
    kPageLines,  // no blanks; each member of the document and each page
                 // on a line of its own, as a large export might be
  };
  SketchWriter(ByteSink& out, const SketchMembers& members,
               Layout layout = Layout::kIndented);
  SketchWriter(const SketchWriter&) = delete;
  SketchWriter& operator=(const SketchWriter&) = delete;

  void Page(const SketchPage& page);
  // Ends the text; a document has at least one page.
  void Finish();

 private:
  ByteSink& out_;
  Layout layout_;
  JsonPrinter printer_;
  bool first_page_ = true;
  std::string page_;
};

// The file text of a document, indented as the library writes its files.
std::string SketchText(const SketchDocument& document);
std::string SketchText(const Sketch& pages);

// A file's text as a sketch; nullopt when it is no document, `reason` (when
// given) then saying why. Of members named twice, a page's first "content"
// is its content, the others stay members.
std::optional<SketchDocument> ReadSketchDocument(const std::string& text,
                                                 std::string* reason = nullptr);
std::optional<Sketch> ReadSketch(const std::string& text,
                                 std::string* reason = nullptr);

// The same through a DocumentFiles: written with Replace, read for reading.
DwResult WriteSketch(DocumentFiles& files, const std::string& path,
                     const Sketch& pages);
std::optional<Sketch> ReadSketch(DocumentFiles& files, const std::string& path);

}  // namespace limesifter::standin
