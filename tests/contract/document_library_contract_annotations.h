// The document library's contract (DocumentLibraryContract, see
// document_library_contract.h), annotations: removal, renumbering and handles
// that outlive changes.
#pragma once

#include "tests/contract/document_library_contract_fixture.h"

namespace limesifter::testing::contract {

TYPED_TEST_P(DocumentLibraryContract, RemoveAnnotationRenumbersTheRest) {
  const std::vector<PageSpec> pages = SamplePages();
  for (std::int32_t index = 1; index <= 4; ++index) {
    SCOPED_TRACE("index " + std::to_string(index));
    std::string path =
        this->Make("sample" + std::to_string(index) + ".xdw", pages);
    DwDocument document = this->Open(path, kOpenForEditing);
    std::vector<DwAnnotation> handles;
    for (std::int32_t i = 1; i <= 4; ++i) {
      handles.push_back(this->Info(document, 1, 0, i).handle);
    }
    DwAnnotation removed = handles[index - 1];
    ASSERT_EQ(this->lib().DwRemoveAnnotation(document, removed, nullptr), 0);
    // The later ones move up one index, each with its handle.
    handles.erase(handles.begin() + (index - 1));
    for (std::int32_t i = 1; i <= 3; ++i) {
      EXPECT_EQ(this->Info(document, 1, 0, i).handle, handles[i - 1])
          << "index " << i;
    }
    std::vector<AnnotationSpec> rest = pages[0].annotations;
    rest.erase(rest.begin() + (index - 1));
    EXPECT_EQ(this->Tree(document, 1), rest);
    EXPECT_EQ(this->AnnotationCount(document, 3), 1) << "other pages alike";
    EXPECT_EQ(this->lib().DwRemoveAnnotation(document, removed, nullptr),
              kDwInvalidArgument)
        << "gone is gone";
    this->Close(document);
  }
  // Among a parent's children as well: the parent has one child fewer, the
  // page as many annotations as before.
  std::string path = this->Make("children.xdw", pages);
  DwDocument document = this->Open(path, kOpenForEditing);
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
  DwAnnotation second_child = this->Info(document, 1, group, 2).handle;
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 1, group, 1).handle, nullptr),
            0);
  EXPECT_EQ(this->Info(document, 1, 0, 2).childCount, 1);
  EXPECT_EQ(this->AnnotationCount(document, 1), 4);
  EXPECT_EQ(this->Info(document, 1, group, 1).handle, second_child);
  EXPECT_EQ(this->Tree(document, 1, group, 1),
            std::vector<AnnotationSpec>{pages[0].annotations[1].children[1]});
}

// A handle names its annotation for as long as the document is open,
// whatever is removed or inserted around it; a removed annotation takes its
// children's handles with it.
TYPED_TEST_P(DocumentLibraryContract, HandlesOutliveChangesAroundThem) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 2));
  DwDocument document = this->Open(path, kOpenForEditing);
  DwAnnotation lime = this->Info(document, 1, 0, 1).handle;
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
  DwAnnotation yellow_child = this->Info(document, 1, group, 1).handle;
  DwAnnotation inner = this->Info(document, 1, group, 2).handle;
  DwAnnotation rectangle = this->Info(document, 1, inner, 1).handle;
  DwAnnotation sky = this->Info(document, 1, 0, 3).handle;
  DwAnnotation last_page_note = this->Info(document, 3, 0, 1).handle;

  ASSERT_EQ(this->lib().DwRemoveAnnotation(document, lime, nullptr), 0);
  EXPECT_EQ(this->FillColor(lime), std::nullopt) << "removed";
  EXPECT_EQ(this->FillColor(sky), kSkyBlue);
  EXPECT_EQ(this->FillColor(rectangle), kLime);

  ASSERT_EQ(this->lib().DwInsertDocument(document, 1, inserted.c_str(), nullptr),
            0);
  EXPECT_EQ(this->FillColor(sky), kSkyBlue);
  EXPECT_EQ(this->FillColor(last_page_note), kYellow);

  // The group goes, children and all.
  ASSERT_EQ(this->lib().DwRemoveAnnotation(document, group, nullptr), 0);
  EXPECT_EQ(this->FillColor(yellow_child), std::nullopt);
  EXPECT_EQ(this->FillColor(rectangle), std::nullopt);
  DwAnnotationInfo info;
  EXPECT_TRUE(DwFailed(
      this->lib().DwGetAnnotationInfo(document, 3, inner, 1, &info, nullptr)));
  EXPECT_EQ(this->FillColor(sky), kSkyBlue);

  // Held handles remove what they name, wherever it now is.
  ASSERT_EQ(this->lib().DwRemoveAnnotation(document, sky, nullptr), 0);
  ASSERT_EQ(this->lib().DwRemoveAnnotation(document, last_page_note, nullptr),
            0);
  EXPECT_EQ(this->Trees(document),
            (std::vector<std::vector<AnnotationSpec>>{
                {Note(1u)}, {Note(2u)}, {Note(std::nullopt)}, {}, {}}));
}

}  // namespace limesifter::testing::contract
