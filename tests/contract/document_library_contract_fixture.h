// The fixture of DocumentLibraryContract (document_library_contract.h), the
// typed suite instantiated for every implementation the tests use (the
// stand-in library through ApiDocumentLibrary and in-process, and the core
// tests' documents in the fake file system), so that a file layer which
// answers differently from the library's own fails here first; with the
// sample documents its cases share.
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
//   // The bytes of the file at `path`, read without the library; nullopt
//   // when there is no file there.
//   std::optional<std::string> FileBytes(const std::string& path);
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

// A record of its own size, every byte after the size marked, so that a
// call can be seen to have written nothing into it.
inline constexpr unsigned char kRecordMark = 0xA5;

template <typename Record>
Record MarkedRecord() {
  Record record;
  std::memset(reinterpret_cast<unsigned char*>(&record) + sizeof record.size,
              kRecordMark, sizeof record - sizeof record.size);
  return record;
}

template <typename Record>
bool IsMarkedRecord(const Record& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  return record.size == static_cast<std::int32_t>(sizeof record) &&
         std::all_of(bytes + sizeof record.size, bytes + sizeof record,
                     [](unsigned char byte) { return byte == kRecordMark; });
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

}  // namespace limesifter::testing::contract
