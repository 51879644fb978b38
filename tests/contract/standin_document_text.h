// The contract suite's documents as stand-in document files, written and
// read through the stand-in's sketches: page contents are code-page-932
// strings, `to_utf8` and `from_utf8` the platform's conversions.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "standin/standin_sketch.h"
#include "tests/contract/document_library_contract.h"

namespace limesifter::testing::contract {

inline standin::SketchAnnotation StandinAnnotation(const AnnotationSpec& a) {
  standin::SketchAnnotation annotation = standin::AnnotationOf(a.type, a.fillColor);
  for (const AnnotationSpec& child : a.children) {
    annotation.children.push_back(StandinAnnotation(child));
  }
  return annotation;
}

// The file text of a document of these pages, as the library writes its
// files.
template <typename ToUtf8>
std::string StandinDocumentText(const std::vector<PageSpec>& pages,
                                ToUtf8 to_utf8) {
  standin::Sketch sketch;
  for (const PageSpec& page : pages) {
    standin::SketchPage sketch_page{to_utf8(page.content), {}};
    for (const AnnotationSpec& a : page.annotations) {
      sketch_page.annotations.push_back(StandinAnnotation(a));
    }
    sketch.push_back(std::move(sketch_page));
  }
  return standin::SketchText(sketch);
}

// What a document's file text holds; nullopt when it is no document.
template <typename FromUtf8>
std::optional<std::vector<PageView>> StandinPageViews(const std::string& text,
                                                      FromUtf8 from_utf8) {
  std::optional<standin::Sketch> pages = standin::ReadSketch(text);
  if (!pages) return std::nullopt;
  std::vector<PageView> views;
  for (const standin::SketchPage& page : *pages) {
    PageView view{from_utf8(page.ContentText()), {}};
    for (const standin::SketchAnnotation& a : page.annotations) {
      view.types.push_back(a.type);
    }
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace limesifter::testing::contract
