// The document library's contract (DocumentLibraryContract, see
// document_library_contract.h), opening and closing: what a missing file and
// a closed handle answer. A failed call leaves the caller's handle alone.
#pragma once

#include "tests/contract/document_library_contract_fixture.h"

namespace limesifter::testing::contract {

// Fixes the error codes at both ends of a handle's life: opening where there is no document, and
// using a handle after its close. The first test tries each path with both access modes. The
// second takes annotation handles while the document is open, closes it and then runs a table of
// calls on the stale handles; that order is needed because Info works on an open document only.
TYPED_TEST_P(DocumentLibraryContract, OpeningAMissingFileAnswersFileNotFound) {
  // This name exists in the scratch place, so the third path below fails because of its folder.
  this->Make("present.xdw", SamplePages());
  const std::vector<std::string> paths = {
      this->env_.PathFor("missing.xdw"),
      this->env_.PathFor("報告書.xdw"),
      this->env_.PathInMissingFolder("present.xdw"),
  };
  for (const std::string& path : paths) {
    for (std::int32_t access : {kOpenForReading, kOpenForEditing}) {
      SCOPED_TRACE(path + " access " + std::to_string(access));
      // A value other than 0, so that a failed open which clears the handle is noticed too.
      DwDocument document = 77;
      EXPECT_EQ(this->TryOpen(path, access, &document), kDwFileNotFound);
      EXPECT_EQ(document, 77u) << "the handle is left as it was";
    }
  }
}

TYPED_TEST_P(DocumentLibraryContract, AClosedHandleServesNothing) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 1));
  std::string out = this->env_.PathFor("out.xdw");
  // Opened for editing because a read-only handle answers changes with kDwAccessDenied, which
  // would hide the effect of the close.
  DwDocument document = this->Open(path, kOpenForEditing);
  DwAnnotation note = this->Info(document, 1, 0, 1).handle;
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
  // Close also takes the handle out of open_, so TearDown does not close it again.
  this->Close(document);

  DocumentLibrary& lib = this->lib();
  struct Case {
    const char* name;
    std::function<DwResult()> call;
  };
  // The calls capture by reference and run in the loop below, so the handles and paths must
  // outlive this table.
  const std::vector<Case> cases = {
      {"document info",
       [&] {
         DwDocumentInfo info;
         return lib.DwGetDocumentInfo(document, &info);
       }},
      {"page info",
       [&] {
         DwPageInfo info;
         return lib.DwGetPageInfo(document, 1, &info);
       }},
      {"annotation info",
       [&] {
         DwAnnotationInfo info;
         return lib.DwGetAnnotationInfo(document, 1, 0, 1, &info, nullptr);
       }},
      {"children",
       [&] {
         DwAnnotationInfo info;
         return lib.DwGetAnnotationInfo(document, 1, group, 1, &info, nullptr);
       }},
      {"attribute",
       [&] {
         std::uint32_t colour = 0;
         return lib.DwGetAnnotationAttribute(note, FILL_COLOR_ATTRIBUTE, &colour,
                                             sizeof colour, nullptr);
       }},
      {"extract", [&] { return lib.DwExtractPage(document, 1, out.c_str(), nullptr); }},
      {"save", [&] { return lib.DwSaveDocument(document, nullptr); }},
      {"insert",
       [&] { return lib.DwInsertDocument(document, 1, inserted.c_str(), nullptr); }},
      {"remove", [&] { return lib.DwRemoveAnnotation(document, note, nullptr); }},
      {"close again", [&] { return lib.DwCloseDocument(document, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), kDwInvalidArgument);
  }
  EXPECT_EQ(this->env_.ReadBack(out), std::nullopt);
  EXPECT_EQ(this->env_.ReadBack(path), ViewOf(SamplePages()));
}

}  // namespace limesifter::testing::contract
