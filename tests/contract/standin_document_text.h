// The contract suite's documents as stand-in document files: the text that
// the stand-in library reads, indented as the library writes its own. Page
// contents are code-page-932 strings; `to_utf8` is the platform's conversion.
#pragma once

#include <string>
#include <vector>

#include "docuworks/standin/standin_document.h"
#include "tests/contract/document_library_contract.h"

namespace limesifter::testing::contract {

inline standin::Json StandinAnnotationJson(const AnnotationSpec& a) {
  using standin::Json;
  Json attributes = Json::object();
  if (a.fillColor) attributes[FILL_COLOR_ATTRIBUTE] = *a.fillColor;
  Json json = {{"type", a.type}, {"attributes", attributes}};
  if (!a.children.empty()) {
    Json children = Json::array();
    for (const AnnotationSpec& child : a.children) {
      children.push_back(StandinAnnotationJson(child));
    }
    json["children"] = children;
  }
  return json;
}

template <typename ToUtf8>
std::string StandinDocumentText(const std::vector<PageSpec>& pages,
                                ToUtf8 to_utf8) {
  using standin::Json;
  Json list = Json::array();
  for (const PageSpec& page : pages) {
    Json annotations = Json::array();
    for (const AnnotationSpec& a : page.annotations) {
      annotations.push_back(StandinAnnotationJson(a));
    }
    list.push_back({{"content", to_utf8(page.content)},
                    {"annotations", annotations}});
  }
  Json document = {{standin::kFormatMember, standin::kFormatVersion},
                   {"pages", list}};
  return document.dump(2) + "\n";
}

}  // namespace limesifter::testing::contract
