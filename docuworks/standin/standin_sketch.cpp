/*
 * Turns a sketch into a document's JSON text and back. On the way out the text is first joined
 * without indentation, annotation by annotation, and then sent through JsonPrinter, which lays it
 * out. On the way in the text is indexed: pages and annotations are found by their offsets, and
 * the content and label members are cut out of those pieces and decoded. The DocumentFiles
 * variants add the reading or writing around this.
 */
#include "docuworks/standin/standin_sketch.h"

#include <cstdio>
#include <utility>

#include "docuworks/standin/standin_index.h"
#include "docuworks/standin/standin_json.h"
#include "docuworks/standin/standin_json_print.h"

namespace limesifter::standin {
namespace {

constexpr std::int32_t kGroupType = 32790;
constexpr const char* kLabelMember = "label";

// Calls itself for the children, so the text nests as the annotations do. The type and the
// attributes object are written even when no colour is set, while an empty label or child list
// leaves its member out: type 7 with colour 5 and nothing else gives
// {"type":7,"attributes":{"%FillColor":5}}.
std::string AnnotationJson(const SketchAnnotation& annotation) {
  std::string json = "{\"type\":" + std::to_string(annotation.type) +
                     ",\"attributes\":{";
  if (annotation.fill_colour) {
    json += "\"%FillColor\":" + std::to_string(*annotation.fill_colour);
  }
  json += "}";
  if (!annotation.label.empty()) {
    json += ",\"label\":" + QuotedJson(annotation.label);
  }
  if (!annotation.children.empty()) {
    json += ",\"children\":[";
    for (std::size_t i = 0; i < annotation.children.size(); ++i) {
      if (i > 0) json += ",";
      json += AnnotationJson(annotation.children[i]);
    }
    json += "]";
  }
  return json + "}";
}

// The member's raw value in the object `raw` (valid JSON); empty when it has
// none.
std::string_view MemberOf(std::string_view raw, std::string_view name) {
  class Last final : public MemberVisitor {
   public:
    explicit Last(std::string_view name) : name_(name) {}
    void Member(std::string_view name, std::string_view value) override {
      // Later matches overwrite earlier ones, so of two members with the same name the last one
      // visited counts.
      if (name == name_) found = value;
    }
    std::string_view found;

   private:
    std::string_view name_;
  };
  Last last(name);
  VisitMembers(raw, last);
  return last.found;
}

std::string TextOf(std::string_view value) {
  // Anything but a JSON string keeps its JSON spelling, so the array [1,2] and the string "[1,2]"
  // read back as the same text.
  std::optional<std::string> text = standin::JsonString(value);
  return text ? *text : std::string(value);
}

std::vector<SketchAnnotation> ListOf(const IndexedDocument& document,
                                     std::string_view text,
                                     AnnotationList list) {
  std::vector<SketchAnnotation> annotations;
  for (std::uint32_t i = 0; i < list.count; ++i) {
    std::uint32_t index = document.Item(list, i);
    const AnnotationEntry& entry = document.annotations[index];
    SketchAnnotation annotation;
    annotation.type = entry.type;
    annotation.fill_colour =
        IntegerAttribute(document, index, FILL_COLOR_ATTRIBUTE);
    // The offsets count within the text the document gives for this page, so the children have to
    // be read with the same `text`.
    std::string_view object =
        text.substr(entry.object.begin, entry.object.end - entry.object.begin);
    std::string_view label = MemberOf(object, kLabelMember);
    if (!label.empty()) annotation.label = TextOf(label);
    annotation.children = ListOf(document, text, entry.children);
    annotations.push_back(std::move(annotation));
  }
  return annotations;
}

}  // namespace

SketchAnnotation Note(std::optional<std::uint32_t> colour, std::string label) {
  return SketchAnnotation{ANNOTATION_TYPE_STICKY_NOTE, colour, {},
                          std::move(label)};
}

SketchAnnotation LimeNote(std::string label) {
  return Note(LIME_FILL_COLOR, std::move(label));
}

SketchAnnotation Group(std::vector<SketchAnnotation> children,
                       std::string label) {
  return SketchAnnotation{kGroupType, std::nullopt, std::move(children),
                          std::move(label)};
}

std::string SketchText(const Sketch& pages) {
  std::string json = "{\"standin-document\":1,\"pages\":[";
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) json += ",";
    json += "{\"content\":" + QuotedJson(pages[p].content) + ",\"annotations\":[";
    for (std::size_t i = 0; i < pages[p].annotations.size(); ++i) {
      if (i > 0) json += ",";
      json += AnnotationJson(pages[p].annotations[i]);
    }
    json += "]}";
  }
  json += "]}";
  StringSink sink;
  JsonPrinter printer(sink);
  printer.Tokens(json);
  printer.Finish();
  return std::move(sink.text);
}

std::optional<Sketch> ReadSketch(const std::string& text) {
  std::optional<IndexedDocument> document = ReadIndexedDocument(text);
  if (!document) return std::nullopt;
  Sketch pages;
  // The sketch follows `order`, whose items are indexes into `pages`; an entry's place in `pages`
  // need not be its page number.
  for (std::uint32_t index : document->order) {
    const PageEntry& entry = document->pages[index];
    std::string_view page_text = document->TextOf(entry);
    SketchPage page;
    page.content = TextOf(MemberOf(
        page_text.substr(entry.object.begin, entry.object.end - entry.object.begin),
        kContentMember));
    page.annotations = ListOf(*document, page_text, entry.top);
    pages.push_back(std::move(page));
  }
  return pages;
}

DwResult WriteSketch(DocumentFiles& files, const std::string& path,
                     const Sketch& pages) {
  std::string text = SketchText(pages);
  // The text is complete before Replace is called, so a failure while building it never gets as
  // far as the file.
  return files.Replace(path, [&](ByteSink& sink) {
    sink.Write(text.data(), text.size());
  });
}

std::optional<Sketch> ReadSketch(DocumentFiles& files, const std::string& path) {
  std::string text;
  // A failed read and a text that is no document both come back as nullopt; the caller cannot tell
  // them apart.
  if (DwFailed(files.Read(path, false, &text))) return std::nullopt;
  return ReadSketch(text);
}

}  // namespace limesifter::standin
