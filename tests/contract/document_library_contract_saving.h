// The document library's contract (DocumentLibraryContract, see
// document_library_contract.h), saving: what a save keeps, what closing
// unsaved drops, what a read-only handle refuses.
#pragma once

#include "tests/contract/document_library_contract_fixture.h"

namespace limesifter::testing::contract {

// Follows changes from the open document to its file. Removals and insertions are made through the
// handle, DwSaveDocument writes them and leaves the handle usable, and a close without a save
// drops them. The tests read the file between these steps and open it again where annotation trees
// are to be compared. The last test uses a handle opened for reading, on which saving, inserting
// and removing are refused.
TYPED_TEST_P(DocumentLibraryContract, SaveWritesTheChangesAndKeepsTheHandle) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 1));
  DwDocument document = this->Open(path, kOpenForEditing);
  // Index 2 is the group; its nested annotations go with it, which leaves three notes on page 1.
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 1, 0, 2).handle, nullptr),
            0);
  // Position 4 is one past the three existing pages, so i1 becomes page 4.
  ASSERT_EQ(this->lib().DwInsertDocument(document, 4, inserted.c_str(), nullptr),
            0);
  EXPECT_EQ(this->env_.ReadBack(path), ViewOf(SamplePages()))
      << "nothing written before the save";
  ASSERT_EQ(this->lib().DwSaveDocument(document, nullptr), 0);
  const std::vector<PageView> saved = {
      {"one", {kStickyNote, kStickyNote, kStickyNote}},
      {"two", {}},
      {"three", {kStickyNote}},
      {"i1", {kStickyNote}},
  };
  EXPECT_EQ(this->env_.ReadBack(path), saved);

  // The handle is still open and saves again what changes next.
  EXPECT_EQ(this->PageCount(document), 4);
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 4, 0, 1).handle, nullptr),
            0);
  ASSERT_EQ(this->lib().DwSaveDocument(document, nullptr), 0);
  std::vector<PageView> saved_again = saved;
  // Index 3 is page 4, which keeps its content and loses its only note.
  saved_again[3].types.clear();
  EXPECT_EQ(this->env_.ReadBack(path), saved_again);

  // What follows unsaved goes with the close.
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 3, 0, 1).handle, nullptr),
            0);
  this->Close(document);
  EXPECT_EQ(this->env_.ReadBack(path), saved_again);
  DwDocument again = this->Open(path, kOpenForReading);
  // Page 3 still has the note removed after the last save, while page 4 lacks the one removed
  // before it.
  EXPECT_EQ(this->AnnotationCount(again, 3), 1);
  EXPECT_EQ(this->AnnotationCount(again, 4), 0);
  EXPECT_EQ(this->Tree(again, 1),
            (std::vector<AnnotationSpec>{Note(kLime), Note(kSkyBlue),
                                         Note(std::nullopt)}));
}

TYPED_TEST_P(DocumentLibraryContract, ClosingWithoutSavingDropsTheChanges) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 2));
  std::optional<std::string> before = this->env_.FileBytes(path);
  // If the file could not be read here, the comparison after the close might match two empty
  // results.
  ASSERT_TRUE(before.has_value()) << path;
  DwDocument document = this->Open(path, kOpenForEditing);
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 1, 0, 1).handle, nullptr),
            0);
  ASSERT_EQ(this->lib().DwInsertDocument(document, 1, inserted.c_str(), nullptr),
            0);
  // The document's own file as well, as the file has it.
  ASSERT_EQ(this->lib().DwInsertDocument(document, 1, path.c_str(), nullptr), 0);
  // Three pages of its own, two from inserted.xdw and three more from its own file make 8.
  EXPECT_EQ(this->PageCount(document), 8);
  this->Close(document);
  EXPECT_EQ(this->env_.FileBytes(path), before) << "not a byte changed";
  EXPECT_EQ(this->env_.ReadBack(path), ViewOf(SamplePages()));
  DwDocument again = this->Open(path, kOpenForEditing);
  EXPECT_EQ(this->Trees(again), TreesOf(SamplePages()));
}

// Handles and arguments are valid in each case, so the access mode is what brings kDwAccessDenied.
// Reading still works, as the Info and Trees calls show.
TYPED_TEST_P(DocumentLibraryContract, ReadOnlyHandleRefusesEveryChange) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 1));
  DwDocument document = this->Open(path, kOpenForReading);
  DwAnnotation note = this->Info(document, 1, 0, 1).handle;
  // The inner call finds the group, the outer one its first child, the yellow note.
  DwAnnotation child =
      this->Info(document, 1, this->Info(document, 1, 0, 2).handle, 1).handle;
  DocumentLibrary& lib = this->lib();
  struct Case {
    const char* name;
    std::function<DwResult()> call;
  };
  // With three pages, 1 and 4 are the first and last valid positions, so neither insertion can be
  // refused as out of range.
  const std::vector<Case> cases = {
      {"save", [&] { return lib.DwSaveDocument(document, nullptr); }},
      {"insert",
       [&] { return lib.DwInsertDocument(document, 1, inserted.c_str(), nullptr); }},
      {"insert appending",
       [&] { return lib.DwInsertDocument(document, 4, inserted.c_str(), nullptr); }},
      {"remove", [&] { return lib.DwRemoveAnnotation(document, note, nullptr); }},
      {"remove a child",
       [&] { return lib.DwRemoveAnnotation(document, child, nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), kDwAccessDenied);
  }
  // A refused call that still altered the pages in memory would not show in the file, so the open
  // document is compared too.
  EXPECT_EQ(this->Trees(document), TreesOf(SamplePages()));
  EXPECT_EQ(this->env_.ReadBack(path), ViewOf(SamplePages()));
}

}  // namespace limesifter::testing::contract
