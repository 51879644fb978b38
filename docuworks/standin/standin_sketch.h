// Documents described in a few lines, for tests: a sketch is the pages'
// contents and their annotation trees; it becomes a stand-in file's text,
// and a file's text can be read back as a sketch.
//
//   Sketch pages = {{"p1", {LimeNote("first"), Note(kYellow)}},
//                   {"p2", {Group({LimeNote("nested")})}}};
//   files.Put("C:\\docs\\a.xdw", SketchText(pages));
//
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/document_library.h"
#include "docuworks/standin/standin_files.h"

namespace limesifter::standin {

struct SketchAnnotation {
  std::int32_t type = ANNOTATION_TYPE_STICKY_NOTE;
  std::optional<std::uint32_t> fill_colour;  // none: no "%FillColor"
  std::vector<SketchAnnotation> children;
  std::string label;  // kept in a member "label", to tell annotations apart
};

inline bool operator==(const SketchAnnotation& a, const SketchAnnotation& b) {
  return a.type == b.type && a.fill_colour == b.fill_colour &&
         a.children == b.children && a.label == b.label;
}

struct SketchPage {
  std::string content;  // a string; other content reads back as its JSON
  std::vector<SketchAnnotation> annotations;
};

inline bool operator==(const SketchPage& a, const SketchPage& b) {
  return a.content == b.content && a.annotations == b.annotations;
}

using Sketch = std::vector<SketchPage>;

SketchAnnotation Note(std::optional<std::uint32_t> colour,
                      std::string label = "");
SketchAnnotation LimeNote(std::string label = "");
SketchAnnotation Group(std::vector<SketchAnnotation> children,
                       std::string label = "");

// A file text of these pages, indented as the library writes its files.
std::string SketchText(const Sketch& pages);
// The pages of a document's file text; nullopt when it is not a document.
std::optional<Sketch> ReadSketch(const std::string& text);

// The same through a DocumentFiles: written with Replace, read for reading.
DwResult WriteSketch(DocumentFiles& files, const std::string& path,
                     const Sketch& pages);
std::optional<Sketch> ReadSketch(DocumentFiles& files, const std::string& path);

}  // namespace limesifter::standin
