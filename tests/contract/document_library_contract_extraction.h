// The document library's contract (DocumentLibraryContract, see
// document_library_contract.h), extraction and insertion: pages written into
// files of their own and taken back in.
#pragma once

#include "tests/contract/document_library_contract_fixture.h"

namespace limesifter::testing::contract {

// Checks how single pages are written to files of their own and how whole documents are put into
// another. Each test writes its inputs with Make, opens them through the library, makes the call
// and compares two separate views: ReadBack or FileBytes for the file itself, Tree, Trees or
// PageCount for the open handle. Insertions reach the target's file with DwSaveDocument, so the
// file is compared after the save. Handles a test leaves open are closed by the fixture's
// TearDown.
TYPED_TEST_P(DocumentLibraryContract, ExtractPageWritesThatPageAlone) {
  std::string source = this->Make("sample.xdw", SamplePages());
  DwDocument document = this->Open(source, kOpenForReading);
  const std::vector<PageSpec> pages = SamplePages();
  // Page numbers start at 1 and the vector at 0, so page 3 is compared with pages[2]. Each page
  // needs its own file name, as extraction onto an existing file is refused.
  for (std::int32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::string out =
        this->env_.PathFor("報告書-" + std::to_string(page) + ".xdw");
    ASSERT_EQ(this->lib().DwExtractPage(document, page, out.c_str(), nullptr),
              0);
    EXPECT_EQ(this->env_.ReadBack(out),
              std::vector<PageView>{ViewOf(pages[page - 1])});
    // Its annotations go with it, children and colours included.
    DwDocument extracted = this->Open(out, kOpenForReading);
    EXPECT_EQ(this->PageCount(extracted), 1);
    // ReadBack gives top-level types alone; Tree recurses, so page 1 is compared down to the
    // rectangle in the inner group.
    EXPECT_EQ(this->Tree(extracted, 1), pages[page - 1].annotations);
    this->Close(extracted);
  }
  EXPECT_EQ(this->env_.ReadBack(source), ViewOf(pages));
  EXPECT_EQ(this->PageCount(document), 3);
}

// An error code alone would not show whether the file in the way was overwritten, so each refusal
// is followed by a look at that file.
TYPED_TEST_P(DocumentLibraryContract, ExtractPageOntoAnExistingFileFails) {
  std::string source = this->Make("sample.xdw", SamplePages());
  std::string taken = this->Make("taken.xdw", NumberedPages("old", 2));
  DwDocument document = this->Open(source, kOpenForReading);
  EXPECT_EQ(this->lib().DwExtractPage(document, 1, taken.c_str(), nullptr),
            kDwFileExists);
  EXPECT_EQ(this->env_.ReadBack(taken), ViewOf(NumberedPages("old", 2)));
  // Onto the open document's own file as well.
  EXPECT_EQ(this->lib().DwExtractPage(document, 3, source.c_str(), nullptr),
            kDwFileExists);
  EXPECT_EQ(this->env_.ReadBack(source), ViewOf(SamplePages()));
  // Onto what an extraction wrote: the earlier extraction is kept.
  std::string once = this->env_.PathFor("once.xdw");
  // Page 2 has no annotations and page 1 has four, so a second extraction that overwrote this file
  // would change its bytes.
  ASSERT_EQ(this->lib().DwExtractPage(document, 2, once.c_str(), nullptr), 0);
  std::optional<std::string> first = this->env_.FileBytes(once);
  // Without this check two failed reads would compare equal as nullopt at the end of the test.
  ASSERT_TRUE(first.has_value()) << once;
  EXPECT_EQ(this->env_.ReadBack(once),
            std::vector<PageView>{ViewOf(SamplePages()[1])});
  EXPECT_EQ(this->lib().DwExtractPage(document, 1, once.c_str(), nullptr),
            kDwFileExists);
  EXPECT_EQ(this->env_.FileBytes(once), first);
}

TYPED_TEST_P(DocumentLibraryContract, ExtractPageIntoAMissingFolderFails) {
  std::string out = this->env_.PathInMissingFolder("out.xdw");
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
  EXPECT_EQ(this->lib().DwExtractPage(document, 1, out.c_str(), nullptr),
            kDwFileNotFound);
  EXPECT_EQ(this->env_.ReadBack(out), std::nullopt);
}

// A page is extracted as the open document has it, unsaved changes and
// all; the document's own file is not touched.
TYPED_TEST_P(DocumentLibraryContract, ExtractionReflectsUnsavedChanges) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::optional<std::string> before = this->env_.FileBytes(path);
  ASSERT_TRUE(before.has_value()) << path;
  DwDocument document = this->Open(path, kOpenForEditing);
  // Index 1 under parent 0 is the lime note, the first top-level annotation, which is why the
  // expected list below drops its first element.
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 1, 0, 1).handle, nullptr),
            0);
  std::string out = this->env_.PathFor("out.xdw");
  ASSERT_EQ(this->lib().DwExtractPage(document, 1, out.c_str(), nullptr), 0);
  std::vector<AnnotationSpec> rest = SamplePages()[0].annotations;
  rest.erase(rest.begin());
  EXPECT_EQ(this->env_.ReadBack(out),
            std::vector<PageView>{ViewOf(PageSpec{"one", rest})});
  DwDocument extracted = this->Open(out, kOpenForReading);
  EXPECT_EQ(this->Tree(extracted, 1), rest);
  EXPECT_EQ(this->env_.FileBytes(path), before);
}

// The position is the page number the first inserted page gets: with three pages, 2 gives t1, i1,
// i2, t2, t3. Valid positions run from 1 to the page count plus one.
TYPED_TEST_P(DocumentLibraryContract, InsertDocumentPutsItsPagesAtPosition) {
  struct Case {
    std::int32_t position;
    std::vector<std::string> contents;
  };
  const Case cases[] = {
      {1, {"i1", "i2", "t1", "t2", "t3"}},  // prepends
      {2, {"t1", "i1", "i2", "t2", "t3"}},
      {3, {"t1", "t2", "i1", "i2", "t3"}},
      {4, {"t1", "t2", "t3", "i1", "i2"}},  // count + 1 appends
  };
  std::string inserted = this->Make("挿入.xdw", NumberedPages("i", 2));
  for (const Case& c : cases) {
    SCOPED_TRACE("position " + std::to_string(c.position));
    // Each case needs a fresh target, since the save below leaves five pages in the file.
    std::string target = this->Make(
        "target" + std::to_string(c.position) + ".xdw", NumberedPages("t", 3));
    DwDocument document = this->Open(target, kOpenForEditing);
    ASSERT_EQ(this->lib().DwInsertDocument(document, c.position,
                                           inserted.c_str(), nullptr),
              0);
    EXPECT_EQ(this->PageCount(document), 5);
    // Every page keeps its own annotations: the note's colour is the page's
    // number in its own document.
    std::vector<std::vector<AnnotationSpec>> trees;
    std::vector<PageView> views;
    for (const std::string& content : c.contents) {
      // Drops the one-letter prefix: "i2" gives 2, so Note(2) is expected, as NumberedPages made
      // it. A longer prefix would break this.
      auto number = static_cast<std::uint32_t>(std::stoul(content.substr(1)));
      trees.push_back({Note(number)});
      views.push_back(PageView{content, {kStickyNote}});
    }
    EXPECT_EQ(this->Trees(document), trees);
    ASSERT_EQ(this->lib().DwSaveDocument(document, nullptr), 0);
    EXPECT_EQ(this->env_.ReadBack(target), views);
    this->Close(document);
  }
  EXPECT_EQ(this->env_.ReadBack(inserted), ViewOf(NumberedPages("i", 2)));
}

TYPED_TEST_P(DocumentLibraryContract, InsertDocumentRefusesBadPositions) {
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 2));
  std::string target = this->Make("target.xdw", NumberedPages("t", 3));
  DwDocument document = this->Open(target, kOpenForEditing);
  // With three pages 4 is the last valid position, so 0 and 5 are the nearest values outside the
  // range.
  for (std::int32_t position : {0, 5, -1, 100}) {
    SCOPED_TRACE("position " + std::to_string(position));
    EXPECT_EQ(this->lib().DwInsertDocument(document, position,
                                           inserted.c_str(), nullptr),
              kDwInvalidArgument);
    EXPECT_EQ(this->PageCount(document), 3);
  }
  std::string missing = this->env_.PathFor("missing.xdw");
  // Position 4 is valid here, which leaves the missing file as the cause of the error.
  EXPECT_EQ(this->lib().DwInsertDocument(document, 4, missing.c_str(), nullptr),
            kDwFileNotFound);
  EXPECT_EQ(this->PageCount(document), 3);
  // The save would carry a half-done insertion into the file, so an unchanged file shows that the
  // refusals left none behind.
  ASSERT_EQ(this->lib().DwSaveDocument(document, nullptr), 0);
  EXPECT_EQ(this->env_.ReadBack(target), ViewOf(NumberedPages("t", 3)));
}

}  // namespace limesifter::testing::contract
