// What the plug-in relies on from a DocumentLibrary: one typed suite,
// instantiated for every implementation the tests use (the stand-in library
// through ApiDocumentLibrary, and the core tests' scripted fake), so that a
// fake which answers differently from the library fails here first.
//
// An environment type is made afresh for every test and provides
//
//   DocumentLibrary& library();
//   // A path in a scratch place where nothing is yet; `name` is code page
//   // 932 and may hold double-byte characters.
//   std::string PathFor(const std::string& name);
//   // A path whose folder does not exist.
//   std::string PathInMissingFolder(const std::string& name);
//   // Writes a document of these pages at `path`, as the library's files are.
//   void MakeDocument(const std::string& path,
//                     const std::vector<PageSpec>& pages);
//   // What the file at `path` holds, read without the library; nullopt when
//   // there is no document there.
//   std::optional<std::vector<PageView>> ReadBack(const std::string& path);
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/ports/document_library.h"

namespace limesifter::testing::contract {

struct AnnotationSpec {
  std::int32_t type = 0;
  std::optional<std::uint32_t> fillColor;  // absent: no "%FillColor"
  std::vector<AnnotationSpec> children;
};

inline bool operator==(const AnnotationSpec& a, const AnnotationSpec& b) {
  return a.type == b.type && a.fillColor == b.fillColor &&
         a.children == b.children;
}

inline void PrintTo(const AnnotationSpec& a, std::ostream* out) {
  *out << "{type " << a.type;
  if (a.fillColor) *out << " fill " << *a.fillColor;
  if (!a.children.empty()) {
    *out << " children [";
    for (const AnnotationSpec& child : a.children) PrintTo(child, out);
    *out << "]";
  }
  *out << "}";
}

struct PageSpec {
  std::string content;
  std::vector<AnnotationSpec> annotations;
};

// A page as its file holds it: its content and the types of its top-level
// annotations, in order.
struct PageView {
  std::string content;
  std::vector<std::int32_t> types;
};

inline bool operator==(const PageView& a, const PageView& b) {
  return a.content == b.content && a.types == b.types;
}

inline void PrintTo(const PageView& page, std::ostream* out) {
  *out << "{\"" << page.content << "\" types [";
  for (std::size_t i = 0; i < page.types.size(); ++i) {
    *out << (i ? " " : "") << page.types[i];
  }
  *out << "]}";
}

inline PageView ViewOf(const PageSpec& page) {
  PageView view{page.content, {}};
  for (const AnnotationSpec& a : page.annotations) view.types.push_back(a.type);
  return view;
}

inline std::vector<PageView> ViewOf(const std::vector<PageSpec>& pages) {
  std::vector<PageView> views;
  for (const PageSpec& page : pages) views.push_back(ViewOf(page));
  return views;
}

inline constexpr std::int32_t kStickyNote = ANNOTATION_TYPE_STICKY_NOTE;
inline constexpr std::int32_t kGroup = 32790;
inline constexpr std::int32_t kRectangle = 32773;
inline constexpr std::uint32_t kLime = LIME_FILL_COLOR;
inline constexpr std::uint32_t kYellow = 8454143;
inline constexpr std::uint32_t kSkyBlue = 16763904;

inline AnnotationSpec Note(std::optional<std::uint32_t> colour) {
  return AnnotationSpec{kStickyNote, colour, {}};
}

// Three pages:
//   1 "one":   lime note; group (yellow note, group (lime rectangle));
//              sky-blue note; note without a colour
//   2 "two":   nothing
//   3 "three": yellow note
inline std::vector<PageSpec> SamplePages() {
  AnnotationSpec inner{kGroup, std::nullopt, {{kRectangle, kLime, {}}}};
  AnnotationSpec group{kGroup, std::nullopt, {Note(kYellow), inner}};
  return {
      {"one", {Note(kLime), group, Note(kSkyBlue), Note(std::nullopt)}},
      {"two", {}},
      {"three", {Note(kYellow)}},
  };
}

// n pages with content prefix1, prefix2, ...; each bears one note of a
// colour of its own.
inline std::vector<PageSpec> NumberedPages(const std::string& prefix, int n) {
  std::vector<PageSpec> pages;
  for (int p = 1; p <= n; ++p) {
    pages.push_back({prefix + std::to_string(p),
                     {Note(static_cast<std::uint32_t>(p))}});
  }
  return pages;
}

template <typename Env>
class DocumentLibraryContract : public ::testing::Test {
 protected:
  void TearDown() override {
    for (DwDocument document : open_) lib().DwCloseDocument(document, nullptr);
  }

  DocumentLibrary& lib() { return env_.library(); }

  // Writes the pages at PathFor(name), returning the path.
  std::string Make(const std::string& name,
                   const std::vector<PageSpec>& pages) {
    std::string path = env_.PathFor(name);
    env_.MakeDocument(path, pages);
    return path;
  }

  DwResult TryOpen(const std::string& path, std::int32_t access,
                   DwDocument* document) {
    DwOpenMode mode;
    mode.access = access;
    DwResult r = lib().DwOpenDocument(path.c_str(), document, &mode);
    if (!DwFailed(r)) open_.push_back(*document);
    return r;
  }
  DwDocument Open(const std::string& path, std::int32_t access) {
    DwDocument document = 0;
    EXPECT_EQ(TryOpen(path, access, &document), 0) << path;
    return document;
  }
  void Close(DwDocument document) {
    EXPECT_EQ(lib().DwCloseDocument(document, nullptr), 0);
    open_.erase(std::remove(open_.begin(), open_.end(), document), open_.end());
  }

  std::int32_t PageCount(DwDocument document) {
    DwDocumentInfo info;
    EXPECT_EQ(lib().DwGetDocumentInfo(document, &info), 0);
    return info.pageCount;
  }
  std::int32_t AnnotationCount(DwDocument document, std::int32_t page) {
    DwPageInfo info;
    EXPECT_EQ(lib().DwGetPageInfo(document, page, &info), 0) << "page " << page;
    return info.annotationCount;
  }
  DwAnnotationInfo Info(DwDocument document, std::int32_t page,
                        DwAnnotation parent, std::int32_t index) {
    DwAnnotationInfo info;
    EXPECT_EQ(lib().DwGetAnnotationInfo(document, page, parent, index, &info,
                                        nullptr),
              0)
        << "page " << page << " parent " << parent << " index " << index;
    return info;
  }
  // The fill colour as the plug-in reads it; nullopt when the call fails.
  std::optional<std::uint32_t> FillColor(DwAnnotation annotation) {
    std::uint32_t colour = 0;
    if (DwFailed(lib().DwGetAnnotationAttribute(
            annotation, FILL_COLOR_ATTRIBUTE, &colour, sizeof colour,
            nullptr))) {
      return std::nullopt;
    }
    return colour;
  }
  // The annotations under `parent` (0: the page's top level), read through
  // the library alone, children and colours included.
  std::vector<AnnotationSpec> Tree(DwDocument document, std::int32_t page,
                                   DwAnnotation parent = 0,
                                   std::int32_t count = -1) {
    if (count < 0) count = AnnotationCount(document, page);
    std::vector<AnnotationSpec> tree;
    for (std::int32_t i = 1; i <= count; ++i) {
      DwAnnotationInfo info = Info(document, page, parent, i);
      tree.push_back(AnnotationSpec{
          info.type, FillColor(info.handle),
          Tree(document, page, info.handle, info.childCount)});
    }
    return tree;
  }
  // Every page's tree.
  std::vector<std::vector<AnnotationSpec>> Trees(DwDocument document) {
    std::vector<std::vector<AnnotationSpec>> trees;
    std::int32_t pages = PageCount(document);
    for (std::int32_t page = 1; page <= pages; ++page) {
      trees.push_back(Tree(document, page));
    }
    return trees;
  }

  Env env_;
  std::vector<DwDocument> open_;
};

inline std::vector<std::vector<AnnotationSpec>> TreesOf(
    const std::vector<PageSpec>& pages) {
  std::vector<std::vector<AnnotationSpec>> trees;
  for (const PageSpec& page : pages) trees.push_back(page.annotations);
  return trees;
}

TYPED_TEST_SUITE_P(DocumentLibraryContract);

TYPED_TEST_P(DocumentLibraryContract, OpeningAMissingFileAnswersFileNotFound) {
  this->Make("present.xdw", SamplePages());
  const std::vector<std::string> paths = {
      this->env_.PathFor("missing.xdw"),
      this->env_.PathFor("報告書.xdw"),
      this->env_.PathInMissingFolder("present.xdw"),
  };
  for (const std::string& path : paths) {
    for (std::int32_t access : {kOpenForReading, kOpenForEditing}) {
      SCOPED_TRACE(path + " access " + std::to_string(access));
      DwDocument document = 0;
      EXPECT_EQ(this->TryOpen(path, access, &document), kDwFileNotFound);
    }
  }
}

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
      this->Close(document);
    }
  }
}

TYPED_TEST_P(DocumentLibraryContract, PageInfoCountsTopLevelAnnotationsOnly) {
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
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
  const std::int32_t children[] = {0, 2, 0, 0};
  for (std::int32_t i = 1; i <= 4; ++i) {
    DwAnnotationInfo info = this->Info(document, 1, 0, i);
    EXPECT_EQ(info.type, types[i - 1]) << "index " << i;
    EXPECT_EQ(info.childCount, children[i - 1]) << "index " << i;
  }
  // A parent's handle: its own children, and theirs below them.
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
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

TYPED_TEST_P(DocumentLibraryContract, OutOfRangeAnswersInvalidArgument) {
  std::string out = this->env_.PathFor("out.xdw");
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
  DwAnnotation leaf = this->Info(document, 1, 0, 1).handle;
  DocumentLibrary& lib = this->lib();
  auto page_info = [&](std::int32_t page) {
    DwPageInfo info;
    return lib.DwGetPageInfo(document, page, &info);
  };
  auto annotation = [&](std::int32_t page, DwAnnotation parent,
                        std::int32_t index) {
    DwAnnotationInfo info;
    return lib.DwGetAnnotationInfo(document, page, parent, index, &info,
                                   nullptr);
  };
  auto extract = [&](std::int32_t page) {
    return lib.DwExtractPage(document, page, out.c_str(), nullptr);
  };
  struct Case {
    const char* name;
    std::function<DwResult()> call;
  };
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
    std::memset(buffer, 0xA5, sizeof buffer);
    ASSERT_EQ(this->lib().DwGetAnnotationAttribute(
                  c.annotation, FILL_COLOR_ATTRIBUTE, buffer, 4, nullptr),
              0);
    std::uint32_t colour = 0;
    std::memcpy(&colour, buffer, sizeof colour);
    EXPECT_EQ(colour, c.colour);
    for (std::size_t i = 4; i < sizeof buffer; ++i) {
      EXPECT_EQ(buffer[i], 0xA5) << "byte " << i << " written";
    }
  }
}

TYPED_TEST_P(DocumentLibraryContract, MissingAttributeFailsAndWritesNothing) {
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
  struct Case {
    const char* name;
    std::int32_t index;  // top-level annotation of page 1
    const char* attribute;
  };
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
    EXPECT_TRUE(DwFailed(this->lib().DwGetAnnotationAttribute(
        annotation, c.attribute, buffer, sizeof buffer, nullptr)));
    for (unsigned char byte : buffer) EXPECT_EQ(byte, 0xA5);
  }
}

TYPED_TEST_P(DocumentLibraryContract, ExtractPageWritesThatPageAlone) {
  std::string source = this->Make("sample.xdw", SamplePages());
  DwDocument document = this->Open(source, kOpenForReading);
  const std::vector<PageSpec> pages = SamplePages();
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
    EXPECT_EQ(this->Tree(extracted, 1), pages[page - 1].annotations);
    this->Close(extracted);
  }
  EXPECT_EQ(this->env_.ReadBack(source), ViewOf(pages));
  EXPECT_EQ(this->PageCount(document), 3);
}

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
}

TYPED_TEST_P(DocumentLibraryContract, ExtractPageIntoAMissingFolderFails) {
  std::string out = this->env_.PathInMissingFolder("out.xdw");
  DwDocument document =
      this->Open(this->Make("sample.xdw", SamplePages()), kOpenForReading);
  EXPECT_EQ(this->lib().DwExtractPage(document, 1, out.c_str(), nullptr),
            kDwFileNotFound);
  EXPECT_EQ(this->env_.ReadBack(out), std::nullopt);
}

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
  for (std::int32_t position : {0, 5, -1, 100}) {
    SCOPED_TRACE("position " + std::to_string(position));
    EXPECT_EQ(this->lib().DwInsertDocument(document, position,
                                           inserted.c_str(), nullptr),
              kDwInvalidArgument);
    EXPECT_EQ(this->PageCount(document), 3);
  }
  std::string missing = this->env_.PathFor("missing.xdw");
  EXPECT_EQ(this->lib().DwInsertDocument(document, 4, missing.c_str(), nullptr),
            kDwFileNotFound);
  EXPECT_EQ(this->PageCount(document), 3);
  ASSERT_EQ(this->lib().DwSaveDocument(document, nullptr), 0);
  EXPECT_EQ(this->env_.ReadBack(target), ViewOf(NumberedPages("t", 3)));
}

TYPED_TEST_P(DocumentLibraryContract, ReadOnlyHandleRefusesEveryChange) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 1));
  DwDocument document = this->Open(path, kOpenForReading);
  DwAnnotation note = this->Info(document, 1, 0, 1).handle;
  DwAnnotation child =
      this->Info(document, 1, this->Info(document, 1, 0, 2).handle, 1).handle;
  DocumentLibrary& lib = this->lib();
  struct Case {
    const char* name;
    std::function<DwResult()> call;
  };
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
  EXPECT_EQ(this->Trees(document), TreesOf(SamplePages()));
  EXPECT_EQ(this->env_.ReadBack(path), ViewOf(SamplePages()));
}

TYPED_TEST_P(DocumentLibraryContract, RemoveAnnotationRenumbersTheRest) {
  const std::vector<PageSpec> pages = SamplePages();
  for (std::int32_t index = 1; index <= 4; ++index) {
    SCOPED_TRACE("index " + std::to_string(index));
    std::string path =
        this->Make("sample" + std::to_string(index) + ".xdw", pages);
    DwDocument document = this->Open(path, kOpenForEditing);
    DwAnnotation removed = this->Info(document, 1, 0, index).handle;
    ASSERT_EQ(this->lib().DwRemoveAnnotation(document, removed, nullptr), 0);
    // The later ones move up one index.
    std::vector<AnnotationSpec> rest = pages[0].annotations;
    rest.erase(rest.begin() + (index - 1));
    EXPECT_EQ(this->Tree(document, 1), rest);
    EXPECT_EQ(this->AnnotationCount(document, 3), 1) << "other pages alike";
    this->Close(document);
  }
  // Among a parent's children as well: the parent has one child fewer.
  std::string path = this->Make("children.xdw", pages);
  DwDocument document = this->Open(path, kOpenForEditing);
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 1, group, 1).handle, nullptr),
            0);
  EXPECT_EQ(this->Info(document, 1, 0, 2).childCount, 1);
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

TYPED_TEST_P(DocumentLibraryContract, SaveWritesTheChangesAndKeepsTheHandle) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 1));
  DwDocument document = this->Open(path, kOpenForEditing);
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 1, 0, 2).handle, nullptr),
            0);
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

  // The handle is still open; what follows unsaved goes with the close.
  EXPECT_EQ(this->PageCount(document), 4);
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 3, 0, 1).handle, nullptr),
            0);
  this->Close(document);
  EXPECT_EQ(this->env_.ReadBack(path), saved);
  DwDocument again = this->Open(path, kOpenForReading);
  EXPECT_EQ(this->AnnotationCount(again, 3), 1);
  EXPECT_EQ(this->Tree(again, 1),
            (std::vector<AnnotationSpec>{Note(kLime), Note(kSkyBlue),
                                         Note(std::nullopt)}));
}

TYPED_TEST_P(DocumentLibraryContract, ClosingWithoutSavingDropsTheChanges) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 2));
  DwDocument document = this->Open(path, kOpenForEditing);
  ASSERT_EQ(this->lib().DwRemoveAnnotation(
                document, this->Info(document, 1, 0, 1).handle, nullptr),
            0);
  ASSERT_EQ(this->lib().DwInsertDocument(document, 1, inserted.c_str(), nullptr),
            0);
  this->Close(document);
  EXPECT_EQ(this->env_.ReadBack(path), ViewOf(SamplePages()));
  DwDocument again = this->Open(path, kOpenForEditing);
  EXPECT_EQ(this->Trees(again), TreesOf(SamplePages()));
}

TYPED_TEST_P(DocumentLibraryContract, AClosedHandleServesNothing) {
  std::string path = this->Make("sample.xdw", SamplePages());
  std::string inserted = this->Make("inserted.xdw", NumberedPages("i", 1));
  std::string out = this->env_.PathFor("out.xdw");
  DwDocument document = this->Open(path, kOpenForEditing);
  DwAnnotation note = this->Info(document, 1, 0, 1).handle;
  DwAnnotation group = this->Info(document, 1, 0, 2).handle;
  this->Close(document);

  DocumentLibrary& lib = this->lib();
  struct Case {
    const char* name;
    std::function<DwResult()> call;
  };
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
    EXPECT_TRUE(DwFailed(c.call()));
  }
  EXPECT_EQ(this->env_.ReadBack(out), std::nullopt);
  EXPECT_EQ(this->env_.ReadBack(path), ViewOf(SamplePages()));
}

REGISTER_TYPED_TEST_SUITE_P(DocumentLibraryContract,
                            OpeningAMissingFileAnswersFileNotFound,
                            DocumentInfoCountsThePages,
                            PageInfoCountsTopLevelAnnotationsOnly,
                            AnnotationInfoListsTopLevelThenChildren,
                            OutOfRangeAnswersInvalidArgument,
                            FillColorIsWrittenAsFourBytes,
                            MissingAttributeFailsAndWritesNothing,
                            ExtractPageWritesThatPageAlone,
                            ExtractPageOntoAnExistingFileFails,
                            ExtractPageIntoAMissingFolderFails,
                            InsertDocumentPutsItsPagesAtPosition,
                            InsertDocumentRefusesBadPositions,
                            ReadOnlyHandleRefusesEveryChange,
                            RemoveAnnotationRenumbersTheRest,
                            HandlesOutliveChangesAroundThem,
                            SaveWritesTheChangesAndKeepsTheHandle,
                            ClosingWithoutSavingDropsTheChanges,
                            AClosedHandleServesNothing);

}  // namespace limesifter::testing::contract
