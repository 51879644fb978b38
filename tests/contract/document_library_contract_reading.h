// The document library's contract (DocumentLibraryContract, see
// document_library_contract.h), reading: document, page and annotation
// information and attributes.
#pragma once

#include "tests/contract/document_library_contract_fixture.h"

namespace limesifter::testing::contract {

// Checks what the library reports about an open document: page counts, annotation counts, types,
// nesting and fill colours. Reading goes downward: DwGetPageInfo gives the number of top-level
// annotations, DwGetAnnotationInfo turns a page, a parent handle and an index from 1 into a
// record, and that record's handle serves as the next parent or for reading attributes. Tests of
// failing calls fill the record or buffer with a marker byte first, so that a write made before
// the error was returned can be seen.
TYPED_TEST_P(DocumentLibraryContract, DocumentInfoCountsThePages) {
  struct Case {
    const char* name;
    int pages;
  };
  const Case cases[] = {{"one.xdw", 1}, {"三頁.xdw", 3}, {"報告書.xdw", 12}};
  for (const Case& c : cases) {
    std::string path = this->Make(c.name, NumberedPages("p", c.pages));
    for (std::int32_t access : {kOpenForReading, kOpenForEditing}) {
      SCOPED_TRACE(std::string(c.name) + " access " + std::to_string(access));
      DwDocument document = this->Open(path, access);
      EXPECT_EQ(this->PageCount(document), c.pages);
      // Closed before the next pass opens the same file in the other access mode, so the two
      // handles do not overlap.
      this->Close(document);
    }
  }
}

TYPED_TEST_P(DocumentLibraryContract, PageInfoCountsTopLevelAnnotationsOnly) {
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
  // Page 1 holds seven annotations in all, but three of them lie inside the group, so 4 is
  // expected.
  const std::int32_t expected[] = {4, 0, 1};
  for (std::int32_t page = 1; page <= 3; ++page) {
    EXPECT_EQ(this->AnnotationCount(document, page), expected[page - 1])
        << "page " << page;
  }
}

TYPED_TEST_P(DocumentLibraryContract, AnnotationInfoListsTopLevelThenChildren) {
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
  // Parent 0: the page's top level, in order.
  const std::int32_t types[] = {kStickyNote, kGroup, kStickyNote, kStickyNote};
  // The group reports 2, its yellow note and the inner group; the rectangle is one level further
  // down and is not counted.
  const std::int32_t children[] = {0, 2, 0, 0};
  for (std::int32_t i = 1; i <= 4; ++i) {
    DwAnnotationInfo info = this->Info(document, 1, 0, i);
    EXPECT_EQ(info.type, types[i - 1]) << "index " << i;
    EXPECT_EQ(info.childCount, children[i - 1]) << "index " << i;
  }
  // A parent's handle: its own children, and theirs below them.
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
  // Indices start again at 1 under each parent, and the page number is still passed along with the
  // parent's handle.
  DwAnnotationInfo first = this->Info(document, 1, group, 1);
  EXPECT_EQ(first.type, kStickyNote);
  EXPECT_EQ(first.childCount, 0);
  DwAnnotationInfo inner = this->Info(document, 1, group, 2);
  EXPECT_EQ(inner.type, kGroup);
  EXPECT_EQ(inner.childCount, 1);
  DwAnnotationInfo rectangle = this->Info(document, 1, inner.handle, 1);
  EXPECT_EQ(rectangle.type, kRectangle);
  EXPECT_EQ(rectangle.childCount, 0);
  // The whole of it, colours included.
  EXPECT_EQ(this->Trees(document), TreesOf(SamplePages()));
}

// The cases share one error code, so each has one thing wrong with it and a name in the trace to
// tell it from the others.
TYPED_TEST_P(DocumentLibraryContract, OutOfRangeAnswersInvalidArgument) {
  std::string out = this->env_.PathFor("out.xdw");
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
  DwAnnotation leaf = this->Info(document, 1, 0, 1).handle;
  DocumentLibrary& lib = this->lib();
  // The records are left as they were.
  auto page_info = [&](std::int32_t page) {
    // MarkedRecord leaves the record's own size member alone and marks the bytes after it.
    // IsMarkedRecord checks both, so a changed size fails as well.
    DwPageInfo info = MarkedRecord<DwPageInfo>();
    DwResult r = lib.DwGetPageInfo(document, page, &info);
    EXPECT_TRUE(IsMarkedRecord(info)) << "record written";
    return r;
  };
  auto annotation = [&](std::int32_t page, DwAnnotation parent,
                        std::int32_t index) {
    DwAnnotationInfo info = MarkedRecord<DwAnnotationInfo>();
    DwResult r = lib.DwGetAnnotationInfo(document, page, parent, index, &info,
                                         nullptr);
    EXPECT_TRUE(IsMarkedRecord(info)) << "record written";
    return r;
  };
  // Both extraction cases share one output path, which is looked at once after the table has run.
  auto extract = [&](std::int32_t page) {
    return lib.DwExtractPage(document, page, out.c_str(), nullptr);
  };
  struct Case {
    const char* name;
    std::function<DwResult()> call;
  };
  // The limits come from the sample: 4 is past its three pages, 5 past the four top-level
  // annotations of page 1, 3 past the group's two children. The group is on page 1, so asking for
  // its child 1 on page 3 must fail although handle and index are valid together on page 1.
  const std::vector<Case> cases = {
      {"page info of page 0", [&] { return page_info(0); }},
      {"page info of page -1", [&] { return page_info(-1); }},
      {"page info past the last page", [&] { return page_info(4); }},
      {"annotation on page 0", [&] { return annotation(0, 0, 1); }},
      {"annotation past the last page", [&] { return annotation(4, 0, 1); }},
      {"annotation index 0", [&] { return annotation(1, 0, 0); }},
      {"annotation index past the top level", [&] { return annotation(1, 0, 5); }},
      {"annotation on a page without any", [&] { return annotation(2, 0, 1); }},
      {"child index 0", [&] { return annotation(1, group, 0); }},
      {"child index past the children", [&] { return annotation(1, group, 3); }},
      {"child of an annotation without any", [&] { return annotation(1, leaf, 1); }},
      {"parent from another page", [&] { return annotation(3, group, 1); }},
      {"extraction of page 0", [&] { return extract(0); }},
      {"extraction past the last page", [&] { return extract(4); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), kDwInvalidArgument);
  }
  EXPECT_EQ(this->env_.ReadBack(out), std::nullopt) << "nothing extracted";
}

// 0 and 0xFFFFFFFF are colours like the others and must not be taken for an absent one: the return
// code alone tells whether there is a colour.
TYPED_TEST_P(DocumentLibraryContract, FillColorIsWrittenAsFourBytes) {
  std::vector<PageSpec> pages = {
      {"colours",
       {Note(kLime), Note(kYellow), Note(0u), Note(0xFFFFFFFFu),
        AnnotationSpec{kGroup, std::nullopt, {{kRectangle, kSkyBlue, {}}}}}}};
  DwDocument document =
      this->Open(this->Make("colours.xdw", pages), kOpenForReading);
  DwAnnotation group = this->Info(document, 1, 0, 5).handle;
  struct Case {
    const char* name;
    DwAnnotation annotation;
    std::uint32_t colour;
  };
  const Case cases[] = {
      {"lime", this->Info(document, 1, 0, 1).handle, kLime},
      {"yellow", this->Info(document, 1, 0, 2).handle, kYellow},
      {"zero", this->Info(document, 1, 0, 3).handle, 0u},
      {"all bits", this->Info(document, 1, 0, 4).handle, 0xFFFFFFFFu},
      {"a child's", this->Info(document, 1, group, 1).handle, kSkyBlue},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Four bytes asked for, in a buffer with room behind them.
    unsigned char buffer[8];
    // The size passed is 4 while the buffer has 8 bytes, so a write that runs up to four bytes too
    // far lands in marked bytes and is reported by the loop below.
    std::memset(buffer, 0xA5, sizeof buffer);
    ASSERT_EQ(this->lib().DwGetAnnotationAttribute(
                  c.annotation, FILL_COLOR_ATTRIBUTE, buffer, 4, nullptr),
              0);
    std::uint32_t colour = 0;
    // Copied because a byte array need not be aligned for a std::uint32_t.
    std::memcpy(&colour, buffer, sizeof colour);
    EXPECT_EQ(colour, c.colour);
    for (std::size_t i = 4; i < sizeof buffer; ++i) {
      EXPECT_EQ(buffer[i], 0xA5) << "byte " << i << " written";
    }
  }
}

// An absent attribute is an error, not a default colour. The fixture's FillColor turns that
// failure into nullopt, and the Tree comparisons depend on it for annotations without a colour.
TYPED_TEST_P(DocumentLibraryContract, MissingAttributeFailsAndWritesNothing) {
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
  struct Case {
    const char* name;
    std::int32_t index;  // top-level annotation of page 1
    const char* attribute;
  };
  // Annotation 1, the lime note, does have a fill colour, so the last two cases fail because of
  // the name asked for; the first two use the right name on annotations without a colour.
  const Case cases[] = {
      {"note without a colour", 4, FILL_COLOR_ATTRIBUTE},
      {"group without a colour", 2, FILL_COLOR_ATTRIBUTE},
      {"name in another case", 1, "%fillcolor"},
      {"another attribute", 1, "%LineColor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DwAnnotation annotation = this->Info(document, 1, 0, c.index).handle;
    unsigned char buffer[4];
    std::memset(buffer, 0xA5, sizeof buffer);
    EXPECT_EQ(this->lib().DwGetAnnotationAttribute(
                  annotation, c.attribute, buffer, sizeof buffer, nullptr),
              kDwInvalidArgument);
    for (unsigned char byte : buffer) EXPECT_EQ(byte, 0xA5);
  }
}

}  // namespace limesifter::testing::contract
