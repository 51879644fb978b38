// The stand-in library through the plug-in's own seam: ApiDocumentLibrary
// calling the exported C functions, over files in a fresh folder per test.
// The fixture of standin_api_test.cpp and standin_api_files_test.cpp; what
// every implementation of the seam must do is the document library contract's
// (tests/contract).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/api_document_library.h"
#include "standin/standin_format.h"
#include "tests/standin/standin_test_support.h"

namespace limesifter::standin::testing {

inline constexpr std::uint32_t kYellow = 8454143;
inline constexpr std::int32_t kRectangleType = 32773;
inline constexpr DwResult kOk = 0;

// Three pages:
//   1 "one":   lime note; group (yellow note, lime rectangle)
//   2 "two":   nothing
//   3 "three": yellow note
inline Sketch SampleDocument() {
  SketchAnnotation group = Group(
      {Note(kYellow), AnnotationOf(kRectangleType, LIME_FILL_COLOR)});
  group.attributes.push_back({"%Name", "group"});
  return {{"one", {LimeNote(), group}}, {"two", {}}, {"three", {Note(kYellow)}}};
}

class StandinApiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (DwDocument document : open_) api_.DwCloseDocument(document, nullptr);
  }

  DwResult TryOpen(const std::string& path, std::int32_t access,
                   DwDocument* document) {
    DwOpenMode mode;
    mode.access = access;
    DwResult r = api_.DwOpenDocument(path.c_str(), document, &mode);
    if (!DwFailed(r)) open_.push_back(*document);
    return r;
  }
  DwDocument Open(const std::string& path, std::int32_t access) {
    DwDocument document = 0;
    EXPECT_EQ(TryOpen(path, access, &document), kOk) << path;
    return document;
  }
  void Close(DwDocument document) {
    EXPECT_EQ(api_.DwCloseDocument(document, nullptr), kOk);
    open_.erase(std::remove(open_.begin(), open_.end(), document), open_.end());
  }
  std::int32_t PageCount(DwDocument document) {
    DwDocumentInfo info;
    EXPECT_EQ(api_.DwGetDocumentInfo(document, &info), kOk);
    return info.pageCount;
  }
  std::int32_t AnnotationCount(DwDocument document, std::int32_t page) {
    DwPageInfo info;
    EXPECT_EQ(api_.DwGetPageInfo(document, page, &info), kOk);
    return info.annotationCount;
  }
  DwAnnotationInfo Info(DwDocument document, std::int32_t page,
                        DwAnnotation parent, std::int32_t index) {
    DwAnnotationInfo info;
    EXPECT_EQ(api_.DwGetAnnotationInfo(document, page, parent, index, &info,
                                       nullptr),
              kOk)
        << "page " << page << " parent " << parent << " index " << index;
    return info;
  }
  std::string WriteSample(const std::string& name = "sample.xdw") {
    return WriteDocument(dir_, name, SampleDocument());
  }

  ScratchFolder dir_;
  ApiDocumentLibrary api_;
  std::vector<DwDocument> open_;
};

}  // namespace limesifter::standin::testing
