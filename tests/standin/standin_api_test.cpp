// The stand-in library through the plug-in's own seam: ApiDocumentLibrary
// calling the exported C functions, over files in a fresh folder per test.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/api_document_library.h"
#include "standin/standin_format.h"
#include "tests/standin/standin_test_support.h"

namespace limesifter::standin::testing {
namespace {

// The same value as 0x0080FFFF. The tests tell annotations apart by fill colour, so this must
// differ from LIME_FILL_COLOR, or a lookup that reached the wrong annotation would go unnoticed.
constexpr std::uint32_t kYellow = 8454143;
// Compared with the type that the library reports for what Group() builds, so it has to agree with
// that helper.
constexpr std::int32_t kGroupType = 32790;
constexpr std::int32_t kRectangleType = 32773;
constexpr DwResult kOk = 0;
// Expected from saving and extraction alike when a write hits the limit that FileSizeLimit sets.
constexpr DwResult kDiskFull = static_cast<DwResult>(0x80070070u);

// Three pages:
//   1 "one":   lime note; group (yellow note, lime rectangle)
//   2 "two":   nothing
//   3 "three": yellow note
Sketch SampleDocument() {
  // The group is one top-level annotation, so page 1 counts two and not four. Its yellow note and
  // lime rectangle are reached through the group's handle, as children 1 and 2.
  SketchAnnotation group = Group(
      {Note(kYellow), AnnotationOf(kRectangleType, LIME_FILL_COLOR)});
  // The group gets a name here but no fill colour, and ReadsPagesAnnotationsAndTheirChildren
  // relies on Colour() answering nullopt for it.
  group.attributes.push_back({"%Name", "group"});
  return {{"one", {LimeNote(), group}}, {"two", {}}, {"three", {Note(kYellow)}}};
}

// The "content" of every page of a document file, in order.
std::vector<std::string> Contents(const std::string& path) {
  // Parses the file with ReadDocument instead of asking the library, so a test sees what is on
  // disk and not what an open handle holds in memory.
  std::vector<std::string> contents;
  std::optional<SketchDocument> document = ReadDocument(path);
  EXPECT_TRUE(document.has_value()) << path;
  // EXPECT_TRUE records a failure but does not stop, so this return keeps the loop from
  // dereferencing an empty optional. The caller then compares against an empty list.
  if (!document) return contents;
  for (const SketchPage& page : document->pages) {
    contents.push_back(page.ContentText());
  }
  return contents;
}

// Annotations of a page of a document file; -1 when there is no such file,
// document or page.
int AnnotationsIn(const std::string& path, std::size_t page) {
  // `page` counts from 0 here, while the library's calls count from 1: AnnotationsIn(path, 2)
  // looks at what the API calls page 3. Children of groups are not counted.
  std::optional<SketchDocument> document = ReadDocument(path);
  if (!document || page >= document->pages.size()) return -1;
  return static_cast<int>(document->pages[page].annotations.size());
}

// Gives each test its own folder, library object and list of open handles. Tests open through
// Open() or TryOpen(), which record the handle, and may close early through Close(), which removes
// it again; whatever is left is closed at the end. The helpers report failures with EXPECT, so a
// test runs on after one and gets the value the helper's local started with.
class StandinApiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Runs before the members are destroyed, so documents are closed while the library and the
    // folder still exist. This also covers a test that an ASSERT ended early. Results are ignored,
    // and unsaved changes are dropped by closing.
    for (DwDocument document : open_) api_.DwCloseDocument(document, nullptr);
  }

  DwResult TryOpen(const std::string& path, std::int32_t access,
                   DwDocument* document) {
    // The record's size and option keep the values DwOpenMode starts with. The tests that need
    // wrong ones fill in the record themselves, through open_with in FailuresAnswerTheirCodes.
    DwOpenMode mode;
    mode.access = access;
    DwResult r = api_.DwOpenDocument(path.c_str(), document, &mode);
    // Recorded only on success: a failed open leaves *document as the caller set it, and TearDown
    // would otherwise try to close that value.
    if (!DwFailed(r)) open_.push_back(*document);
    return r;
  }
  DwDocument Open(const std::string& path, std::int32_t access) {
    // Starts at 0 because a failed open does not write the handle. The caller then holds 0, which
    // the library refuses as a document, so later calls fail with a code.
    DwDocument document = 0;
    EXPECT_EQ(TryOpen(path, access, &document), kOk) << path;
    return document;
  }
  void Close(DwDocument document) {
    EXPECT_EQ(api_.DwCloseDocument(document, nullptr), kOk);
    // Without this, TearDown would close the same handle a second time. It runs even when the
    // close above was reported as failed.
    open_.erase(std::remove(open_.begin(), open_.end(), document), open_.end());
  }
  std::int32_t PageCount(DwDocument document) {
    DwDocumentInfo info;
    EXPECT_EQ(api_.DwGetDocumentInfo(document, &info), kOk);
    return info.pageCount;
  }
  std::int32_t AnnotationCount(DwDocument document, std::int32_t page) {
    // `page` counts from 1, and the answer covers the top level of the page only; a group's
    // children are in its own childCount.
    DwPageInfo info;
    EXPECT_EQ(api_.DwGetPageInfo(document, page, &info), kOk);
    return info.annotationCount;
  }
  DwAnnotationInfo Info(DwDocument document, std::int32_t page,
                        DwAnnotation parent, std::int32_t index) {
    // A parent of 0 means the page's own list, otherwise the children of that annotation. `index`
    // counts from 1 within the chosen list, so an earlier removal shifts it, while the handle in
    // the answer stays the same.
    DwAnnotationInfo info;
    EXPECT_EQ(api_.DwGetAnnotationInfo(document, page, parent, index, &info,
                                       nullptr),
              kOk)
        << "page " << page << " parent " << parent << " index " << index;
    return info;
  }
  std::optional<std::uint32_t> Colour(DwAnnotation annotation) {
    // Folds every failure into nullopt, so an annotation without the attribute and one that no
    // longer exists look alike. A test that uses nullopt to show that an annotation is gone must
    // therefore pick one that had a colour before.
    std::uint32_t colour = 0;
    if (DwFailed(api_.DwGetAnnotationAttribute(annotation, FILL_COLOR_ATTRIBUTE,
                                               &colour, sizeof colour,
                                               nullptr))) {
      return std::nullopt;
    }
    return colour;
  }
  std::string WriteSample(const std::string& name = "sample.xdw") {
    // Writing a second sample beside the first needs another name, as tests with several editors
    // do; the default would name the same file.
    return WriteDocument(dir_, name, SampleDocument());
  }

  // Declared first, so it is destroyed last, after the library object that works on files inside
  // it.
  ScratchFolder dir_;
  ApiDocumentLibrary api_;
  std::vector<DwDocument> open_;
};

TEST_F(StandinApiTest, ReadsPagesAnnotationsAndTheirChildren) {
  DwDocument document = Open(WriteSample(), kOpenForReading);
  EXPECT_EQ(PageCount(document), 3);
  EXPECT_EQ(AnnotationCount(document, 1), 2);
  EXPECT_EQ(AnnotationCount(document, 2), 0);
  EXPECT_EQ(AnnotationCount(document, 3), 1);

  DwAnnotationInfo note = Info(document, 1, 0, 1);
  EXPECT_EQ(note.type, ANNOTATION_TYPE_STICKY_NOTE);
  EXPECT_EQ(note.childCount, 0);
  EXPECT_EQ(Colour(note.handle), LIME_FILL_COLOR);

  DwAnnotationInfo group = Info(document, 1, 0, 2);
  EXPECT_EQ(group.type, kGroupType);
  EXPECT_EQ(group.childCount, 2);
  // nullopt here means that the colour of a group is not taken from its children, although one of
  // them is lime.
  EXPECT_EQ(Colour(group.handle), std::nullopt);

  DwAnnotationInfo child1 = Info(document, 1, group.handle, 1);
  EXPECT_EQ(child1.type, ANNOTATION_TYPE_STICKY_NOTE);
  EXPECT_EQ(Colour(child1.handle), kYellow);
  DwAnnotationInfo child2 = Info(document, 1, group.handle, 2);
  EXPECT_EQ(child2.type, kRectangleType);
  EXPECT_EQ(Colour(child2.handle), LIME_FILL_COLOR);

  EXPECT_EQ(Colour(Info(document, 3, 0, 1).handle), kYellow);
}

TEST_F(StandinApiTest, AnnotationHandlesAreStableAndNeverShared) {
  std::string path = WriteSample();
  // Spans all the openings below: a handle that turns up twice, in whichever document, makes
  // insert() answer false in `second`.
  std::set<DwAnnotation> seen;
  std::set<DwDocument> documents;
  // Takes four handles from one open document: both top-level annotations of page 1, the group's
  // first child and the note on page 3. Three openings give twelve handles, all of which must
  // differ although they come from the same file.
  auto collect = [&](DwDocument document) {
    for (std::int32_t index = 1; index <= 2; ++index) {
      DwAnnotation handle = Info(document, 1, 0, index).handle;
      EXPECT_NE(handle, 0u);
      // Asks again before moving on, so a library that made a new handle for each listing fails
      // here, where the uniqueness check alone would accept it.
      EXPECT_EQ(Info(document, 1, 0, index).handle, handle)
          << "listing again gives the same handle";
      EXPECT_TRUE(seen.insert(handle).second) << "handle " << handle;
    }
    DwAnnotation group = Info(document, 1, 0, 2).handle;
    EXPECT_TRUE(seen.insert(Info(document, 1, group, 1).handle).second);
    EXPECT_TRUE(seen.insert(Info(document, 3, 0, 1).handle).second);
  };
  // The same file twice at once, then again after both are closed.
  DwDocument first = Open(path, kOpenForReading);
  DwDocument second = Open(path, kOpenForEditing);
  collect(first);
  collect(second);
  documents = {first, second};
  Close(first);
  Close(second);
  DwDocument third = Open(path, kOpenForReading);
  collect(third);
  // Both earlier handles are closed by now, so this catches a library that hands out freed numbers
  // again. Stale handles could then reach somebody else's document.
  EXPECT_EQ(documents.count(third), 0u) << "document handles are not reused";
  EXPECT_NE(third, 0u);

  // Inserted pages get handles of their own too.
  DwDocument editor = Open(path, kOpenForEditing);
  ASSERT_EQ(api_.DwInsertDocument(editor, 1, path.c_str(), nullptr), kOk);
  // After the insertion at position 1, pages 1 to 3 are the inserted ones and the editor's own
  // have moved to 4 to 6. Page 1 therefore tests an inserted annotation and page 4 the editor's
  // original first page; neither handle may have been seen before.
  EXPECT_TRUE(seen.insert(Info(editor, 1, 0, 1).handle).second);
  EXPECT_TRUE(seen.insert(Info(editor, 4, 0, 1).handle).second);
}

TEST_F(StandinApiTest, AttributeIsWrittenOnlyWhenItFitsTheBuffer) {
  SketchAnnotation attributed = LimeNote();
  // Adds values at the edges of the conversion to four bytes: -1 is delivered as 0xFFFFFFFF,
  // 4294967296 is 2 to the power 32 and so one too large, and the text cannot be converted at all.
  attributed.attributes.insert(attributed.attributes.end(),
                               {{"%Minus", SketchValue::Number(-1)},
                                {"%Big", SketchValue::Number(4294967296LL)},
                                {"%Text", "words"}});
  const Sketch document = {{"one", {attributed}}};
  DwDocument doc = Open(WriteDocument(dir_, "a.xdw", document), kOpenForReading);
  DwAnnotation note = Info(doc, 1, 0, 1).handle;

  struct Case {
    const char* name;
    const char* attribute;
    std::int32_t size;
    DwResult expected;
    std::uint32_t value;  // when it succeeds
  };
  const Case cases[] = {
      {"exact buffer", "%FillColor", 4, kOk, LIME_FILL_COLOR},
      {"larger buffer", "%FillColor", 8, kOk, LIME_FILL_COLOR},
      {"buffer too small", "%FillColor", 3, kDwInvalidArgument, 0},
      {"no buffer size", "%FillColor", 0, kDwInvalidArgument, 0},
      {"negative size", "%FillColor", -4, kDwInvalidArgument, 0},
      {"missing attribute", "%LineColor", 4, kDwInvalidArgument, 0},
      {"name differs in case", "%fillcolor", 4, kDwInvalidArgument, 0},
      {"negative value", "%Minus", 4, kOk, 0xFFFFFFFFu},
      {"beyond 32 bits", "%Big", 4, kDwInvalidArgument, 0},
      {"not an integer", "%Text", 4, kDwInvalidArgument, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char buffer[8];
    // The fill makes stray writes visible. With a size of 8 the call may use the whole buffer, yet
    // bytes 4 to 7 must still be 0xAA afterwards, and after a failure all eight must be.
    std::memset(buffer, 0xAA, sizeof buffer);
    DwResult r =
        api_.DwGetAnnotationAttribute(note, c.attribute, buffer, c.size, nullptr);
    EXPECT_EQ(r, c.expected);
    unsigned char expected[8];
    std::memset(expected, 0xAA, sizeof expected);
    if (r == kOk) {
      for (int i = 0; i < 4; ++i) {
        // Builds the expected bytes lowest first, whatever the byte order of the machine running
        // the test: 0x0080FFFF would become FF FF 80 00.
        expected[i] = static_cast<unsigned char>(c.value >> (8 * i));
      }
    }
    EXPECT_EQ(0, std::memcmp(buffer, expected, sizeof buffer))
        << "only the value's four bytes, and only on success";
  }
  // Passed as a real buffer together with a null attribute name, so a call that wrote before
  // checking the name would change the 7.
  std::uint32_t untouched = 7;
  EXPECT_EQ(api_.DwGetAnnotationAttribute(note, FILL_COLOR_ATTRIBUTE, nullptr,
                                          4, nullptr),
            kDwInvalidArgument);
  EXPECT_EQ(api_.DwGetAnnotationAttribute(note, nullptr, &untouched, 4, nullptr),
            kDwInvalidArgument);
  EXPECT_EQ(untouched, 7u);
}

// Files that are not stand-in documents, through DwOpenDocument and
// DwInsertDocument alike.
TEST_F(StandinApiTest, RefusesFilesThatAreNotStandinDocuments) {
  // The truncated and trailing-garbage cases are cut from a well-formed text, so what is wrong
  // with them is the ending alone. Most of the literal cases below likewise differ from a small
  // acceptable document in one point, which their name states.
  const std::string valid = SketchText(SampleDocument());
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"plain text", "This is not a document.\n"},
      {"truncated", valid.substr(0, valid.size() / 2)},
      {"trailing garbage", valid + " x"},
      {"top level is an array", "[1, 2]"},
      {"no format member", R"({"pages": [{"annotations": []}]})"},
      {"other format version",
       R"({"standin-document": 2, "pages": [{"annotations": []}]})"},
      {"format version as text",
       R"({"standin-document": "1", "pages": [{"annotations": []}]})"},
      {"no pages", R"({"standin-document": 1})"},
      {"no page at all", R"({"standin-document": 1, "pages": []})"},
      {"pages not a list", R"({"standin-document": 1, "pages": {}})"},
      {"page not an object", R"({"standin-document": 1, "pages": [3]})"},
      {"page without annotations",
       R"({"standin-document": 1, "pages": [{"content": 1}]})"},
      {"annotation without type",
       R"({"standin-document": 1, "pages": [{"annotations": [{"attributes": {}}]}]})"},
      {"type not an integer",
       R"({"standin-document": 1, "pages": [{"annotations": [{"type": 1.5, "attributes": {}}]}]})"},
      {"type beyond 32 bits",
       R"({"standin-document": 1, "pages": [{"annotations": [{"type": 4294967296, "attributes": {}}]}]})"},
      {"annotation without attributes",
       R"({"standin-document": 1, "pages": [{"annotations": [{"type": 1}]}]})"},
      {"attributes not an object",
       R"({"standin-document": 1, "pages": [{"annotations": [{"type": 1, "attributes": []}]}]})"},
      {"children not a list",
       R"({"standin-document": 1, "pages": [{"annotations": [{"type": 1, "attributes": {}, "children": {}}]}]})"},
      {"bad child",
       R"({"standin-document": 1, "pages": [{"annotations": [{"type": 1, "attributes": {}, "children": [{"type": 1}]}]}]})"},
      {"not UTF-8", "{\"standin-document\": 1, \"x\": \"\xff\", \"pages\": [{\"annotations\": []}]}"},
  };
  // One editor serves all the cases, so an insertion that added pages before it noticed the fault
  // would show in the page count after the loop.
  DwDocument editor = Open(WriteSample("target.xdw"), kOpenForEditing);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same file name is written anew for each case; nothing of the previous case is meant to
    // stay in it.
    std::string path = dir_.File("bad.xdw");
    WriteBytes(path, c.text);
    DwDocument document = 0;
    EXPECT_EQ(TryOpen(path, kOpenForReading, &document), kDwBadFormat);
    EXPECT_EQ(document, 0u) << "no handle on failure";
    // The same bytes must give the same code by the second route, although here a document is
    // already open and could be left half changed.
    EXPECT_EQ(api_.DwInsertDocument(editor, 1, path.c_str(), nullptr),
              kDwBadFormat);
  }
  EXPECT_EQ(PageCount(editor), 3) << "failed insertions add nothing";
}

TEST_F(StandinApiTest, AnnotationsNestedTooDeeplyAreRefused) {
  // Depth counts the note itself: depth 1 is the bare lime note, and each pass of the loop wraps
  // what there is in one more group, so depth 3 is a group in a group around the note.
  auto nested = [](int depth) {
    SketchAnnotation annotation = LimeNote();
    for (int i = 1; i < depth; ++i) annotation = Group({annotation});
    return Sketch{{"deep", {annotation}}};
  };
  DwDocument document = 0;
  // Exactly at the limit is still accepted. The pair of calls pins the boundary, so a check that
  // is off by one fails one of them.
  EXPECT_EQ(TryOpen(WriteDocument(dir_, "deep-ok.xdw", nested(kMaxAnnotationDepth)),
                    kOpenForReading, &document),
            kOk);
  EXPECT_EQ(TryOpen(WriteDocument(dir_, "deep.xdw", nested(kMaxAnnotationDepth + 1)),
                    kOpenForReading, &document),
            kDwBadFormat);
}

// Every failure a call can answer for its arguments or its document's mode.
TEST_F(StandinApiTest, FailuresAnswerTheirCodes) {
  const std::string sample = WriteSample();
  const std::string not_a_document = dir_.File("text.xdw");
  WriteBytes(not_a_document, "text");
  const std::string existing = dir_.File("existing.xdw");
  // Serves two purposes: as a target that extraction must not overwrite, and as a path component
  // that is a file where a folder is needed. Its text is compared at the end.
  WriteBytes(existing, "keep me");
  ASSERT_EQ(::mkdir(dir_.File("folder.xdw").c_str(), 0755), 0);

  // The reader and the two editors work on separate files and stay open throughout, so a case can
  // combine a valid handle of one document with a call on another.
  DwDocument reader = Open(sample, kOpenForReading);
  DwDocument editor = Open(WriteSample("edit.xdw"), kOpenForEditing);
  DwDocument other = Open(WriteSample("other.xdw"), kOpenForEditing);
  DwAnnotation on_page1 = Info(editor, 1, 0, 1).handle;
  DwAnnotation on_page3 = Info(editor, 3, 0, 1).handle;
  DwAnnotation of_other = Info(other, 1, 0, 1).handle;
  // Opened and closed just to obtain handles that were once valid. As document handles are not
  // reused, the cases below cannot reach a live document through them by accident.
  DwDocument closed = Open(sample, kOpenForReading);
  DwAnnotation of_closed = Info(closed, 1, 0, 1).handle;
  Close(closed);

  // Sets all three fields of the record, so a case can spoil one and keep the others acceptable:
  // size 12, kOpenForReading and option 1 are what open() passes. If a case succeeds unexpectedly,
  // the handle is recorded so that TearDown still closes it.
  auto open_with = [&](const char* path, std::int32_t size, std::int32_t access,
                       std::int32_t option) {
    DwOpenMode mode;
    mode.size = size;
    mode.access = access;
    mode.option = option;
    DwDocument document = 0;
    DwResult r = api_.DwOpenDocument(path, &document, &mode);
    if (!DwFailed(r)) open_.push_back(document);
    return r;
  };
  auto open = [&](const std::string& path) {
    return open_with(path.c_str(), 12, kOpenForReading, 1);
  };
  // The three info helpers take the record size from the case. Cases about something else pass 40
  // for a document, 32 for a page and 32 for an annotation; the record size cases pass 32, 40 and
  // 28, so a library that took the size of a neighbouring record would be caught.
  auto document_info = [&](DwDocument document, std::int32_t size) {
    DwDocumentInfo info;
    info.size = size;
    return api_.DwGetDocumentInfo(document, &info);
  };
  // Pages run from 1 to 3 in the sample, so the cases try 0, 4 and -1 to cover both ends and the
  // sign.
  auto page_info = [&](DwDocument document, std::int32_t page,
                       std::int32_t size) {
    DwPageInfo info;
    info.size = size;
    return api_.DwGetPageInfo(document, page, &info);
  };
  // Page 1 has two top-level annotations, which makes index 3 the first invalid one. A parent is
  // valid only on its own page of its own document, and on_page1 is a note without children, so
  // even child 1 of it is refused.
  auto annotation_info = [&](DwDocument document, std::int32_t page,
                             DwAnnotation parent, std::int32_t index,
                             std::int32_t size) {
    DwAnnotationInfo info;
    info.size = size;
    return api_.DwGetAnnotationInfo(document, page, parent, index, &info,
                                    nullptr);
  };
  // Unlike the fixture's Colour(), this answers the result code itself, which is what the table
  // compares.
  auto colour = [&](DwAnnotation annotation) {
    std::uint32_t value = 0;
    return api_.DwGetAnnotationAttribute(annotation, FILL_COLOR_ATTRIBUTE,
                                         &value, 4, nullptr);
  };
  auto extract = [&](DwDocument document, std::int32_t page,
                     const std::string& path) {
    return api_.DwExtractPage(document, page, path.c_str(), nullptr);
  };
  // With three pages, positions 1 to 4 are valid and 4 appends, so the case for a position past
  // the end has to use 5.
  auto insert = [&](DwDocument document, std::int32_t position,
                    const std::string& path) {
    return api_.DwInsertDocument(document, position, path.c_str(), nullptr);
  };
  // Its address is passed where the calls expect a null reserved argument. The pointer being
  // non-null is what must be refused; the value plays no part.
  int reserved = 0;

  const struct {
    const char* name;
    DwResult expected;
    // Holds the call back until the loop runs it, so the trace names the case that fails. The
    // lambdas capture the locals above by reference, which is sound because the table is used up
    // inside this function.
    std::function<DwResult()> call;
  } cases[] = {
      {"open: missing file", kDwFileNotFound,
       [&] { return open(dir_.File("missing.xdw")); }},
      {"open: missing folder", kDwFileNotFound,
       [&] { return open(dir_.File("missing/a.xdw")); }},
      {"open: a file used as a folder", kDwFileNotFound,
       [&] { return open(existing + "/a.xdw"); }},
      {"open: empty path", kDwBadName, [&] { return open(""); }},
      {"open: a folder", kDwCannotOpen,
       [&] { return open(dir_.File("folder.xdw")); }},
      {"open: not a document", kDwBadFormat,
       [&] { return open(not_a_document); }},
      {"open: path not in code page 932", kDwBadName,
       [&] { return open(dir_.File("\x81")); }},
      {"open: record size", kDwInvalidArgument,
       [&] { return open_with(sample.c_str(), 8, kOpenForReading, 1); }},
      {"open: access", kDwInvalidArgument,
       [&] { return open_with(sample.c_str(), 12, 2, 1); }},
      {"open: option", kDwInvalidArgument,
       [&] { return open_with(sample.c_str(), 12, kOpenForReading, 0); }},
      {"open: no path", kDwInvalidArgument,
       [&] { return open_with(nullptr, 12, kOpenForReading, 1); }},
      {"open: no handle", kDwInvalidArgument,
       [&] {
         DwOpenMode mode;
         return api_.DwOpenDocument(sample.c_str(), nullptr, &mode);
       }},
      {"open: no mode", kDwInvalidArgument,
       [&] {
         DwDocument document = 0;
         return api_.DwOpenDocument(sample.c_str(), &document, nullptr);
       }},

      {"close: no document", kDwInvalidArgument,
       [&] { return api_.DwCloseDocument(0, nullptr); }},
      {"close: closed document", kDwInvalidArgument,
       [&] { return api_.DwCloseDocument(closed, nullptr); }},
      {"close: annotation handle", kDwInvalidArgument,
       [&] { return api_.DwCloseDocument(on_page1, nullptr); }},
      {"close: reserved", kDwInvalidArgument,
       [&] { return api_.DwCloseDocument(reader, &reserved); }},

      {"document info: closed document", kDwInvalidArgument,
       [&] { return document_info(closed, 40); }},
      {"document info: record size", kDwInvalidArgument,
       [&] { return document_info(reader, 32); }},
      {"document info: no record", kDwInvalidArgument,
       [&] { return api_.DwGetDocumentInfo(reader, nullptr); }},

      {"page info: page 0", kDwInvalidArgument,
       [&] { return page_info(reader, 0, 32); }},
      {"page info: page after the last", kDwInvalidArgument,
       [&] { return page_info(reader, 4, 32); }},
      {"page info: negative page", kDwInvalidArgument,
       [&] { return page_info(reader, -1, 32); }},
      {"page info: record size", kDwInvalidArgument,
       [&] { return page_info(reader, 1, 40); }},
      {"page info: closed document", kDwInvalidArgument,
       [&] { return page_info(closed, 1, 32); }},

      {"annotation info: index 0", kDwInvalidArgument,
       [&] { return annotation_info(editor, 1, 0, 0, 32); }},
      {"annotation info: index after the last", kDwInvalidArgument,
       [&] { return annotation_info(editor, 1, 0, 3, 32); }},
      {"annotation info: page without annotations", kDwInvalidArgument,
       [&] { return annotation_info(editor, 2, 0, 1, 32); }},
      {"annotation info: page after the last", kDwInvalidArgument,
       [&] { return annotation_info(editor, 4, 0, 1, 32); }},
      {"annotation info: parent on another page", kDwInvalidArgument,
       [&] { return annotation_info(editor, 1, on_page3, 1, 32); }},
      {"annotation info: parent of another document", kDwInvalidArgument,
       [&] { return annotation_info(editor, 1, of_other, 1, 32); }},
      {"annotation info: child index after the last", kDwInvalidArgument,
       [&] { return annotation_info(editor, 1, on_page1, 1, 32); }},
      {"annotation info: record size", kDwInvalidArgument,
       [&] { return annotation_info(editor, 1, 0, 1, 28); }},
      {"annotation info: reserved", kDwInvalidArgument,
       [&] {
         DwAnnotationInfo info;
         return api_.DwGetAnnotationInfo(editor, 1, 0, 1, &info, &reserved);
       }},

      {"attribute: no annotation", kDwInvalidArgument,
       [&] { return colour(0); }},
      {"attribute: annotation of a closed document", kDwInvalidArgument,
       [&] { return colour(of_closed); }},
      {"attribute: document handle", kDwInvalidArgument,
       [&] { return colour(reader); }},

      {"extract: page 0", kDwInvalidArgument,
       [&] { return extract(reader, 0, dir_.File("x0.xdw")); }},
      {"extract: page after the last", kDwInvalidArgument,
       [&] { return extract(reader, 4, dir_.File("x4.xdw")); }},
      {"extract: onto an existing file", kDwFileExists,
       [&] { return extract(reader, 1, existing); }},
      {"extract: onto a folder", kDwFileExists,
       [&] { return extract(reader, 1, dir_.File("folder.xdw")); }},
      {"extract: into a missing folder", kDwFileNotFound,
       [&] { return extract(reader, 1, dir_.File("missing/x.xdw")); }},
      {"extract: no path", kDwInvalidArgument,
       [&] { return api_.DwExtractPage(reader, 1, nullptr, nullptr); }},
      {"extract: closed document", kDwInvalidArgument,
       [&] { return extract(closed, 1, dir_.File("xc.xdw")); }},

      {"save: opened for reading", kDwAccessDenied,
       [&] { return api_.DwSaveDocument(reader, nullptr); }},
      {"save: closed document", kDwInvalidArgument,
       [&] { return api_.DwSaveDocument(closed, nullptr); }},
      {"save: reserved", kDwInvalidArgument,
       [&] { return api_.DwSaveDocument(editor, &reserved); }},

      {"remove: opened for reading", kDwAccessDenied,
       [&] {
         // The annotation is looked up in the reader itself, so it is valid for that document and
         // the mode is the one thing wrong. That is why kDwAccessDenied is expected and not
         // kDwInvalidArgument.
         return api_.DwRemoveAnnotation(reader, Info(reader, 1, 0, 1).handle,
                                        nullptr);
       }},
      {"remove: annotation of another document", kDwInvalidArgument,
       [&] { return api_.DwRemoveAnnotation(editor, of_other, nullptr); }},
      {"remove: annotation of a closed document", kDwInvalidArgument,
       [&] { return api_.DwRemoveAnnotation(editor, of_closed, nullptr); }},
      {"remove: no annotation", kDwInvalidArgument,
       [&] { return api_.DwRemoveAnnotation(editor, 0, nullptr); }},

      {"insert: opened for reading", kDwAccessDenied,
       [&] { return insert(reader, 1, sample); }},
      {"insert: position 0", kDwInvalidArgument,
       [&] { return insert(editor, 0, sample); }},
      {"insert: position past the end", kDwInvalidArgument,
       [&] { return insert(editor, 5, sample); }},
      {"insert: missing file", kDwFileNotFound,
       [&] { return insert(editor, 1, dir_.File("missing.xdw")); }},
      {"insert: not a document", kDwBadFormat,
       [&] { return insert(editor, 1, not_a_document); }},
      {"insert: a folder", kDwCannotOpen,
       [&] { return insert(editor, 1, dir_.File("folder.xdw")); }},
      {"insert: no path", kDwInvalidArgument,
       [&] { return api_.DwInsertDocument(editor, 1, nullptr, nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share the same open documents and files, so one that changed something despite its
    // error could upset those after it; the checks below the loop look for that.
    EXPECT_EQ(c.call(), c.expected);
  }

  // None of that changed anything.
  EXPECT_EQ(PageCount(editor), 3);
  EXPECT_EQ(AnnotationCount(editor, 1), 2);
  EXPECT_EQ(Info(editor, 1, 0, 1).handle, on_page1);
  EXPECT_EQ(AnnotationCount(reader, 1), 2);
  EXPECT_EQ(ReadWholeFile(existing), "keep me");
  // The targets of the refused extractions, such as x0.xdw, x4.xdw and xc.xdw, must be missing
  // from this list: the arguments are refused before a file is left behind.
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"edit.xdw", "existing.xdw", "folder.xdw",
                                      "other.xdw", "sample.xdw", "text.xdw"}));
}

TEST_F(StandinApiTest, RecordsAreLeftAsTheyWereWhenACallFails) {
  DwDocument document = Open(WriteSample(), kOpenForReading);
  DwPageInfo page;
  // The fields get values before each failing call so that a record cleared or partly filled shows
  // up. Page 9 and index 9 lie beyond the three pages and two annotations of the sample.
  page.annotationCount = 42;
  EXPECT_EQ(api_.DwGetPageInfo(document, 9, &page), kDwInvalidArgument);
  EXPECT_EQ(page.annotationCount, 42);
  DwAnnotationInfo info;
  info.handle = 5;
  info.type = 6;
  EXPECT_EQ(api_.DwGetAnnotationInfo(document, 1, 0, 9, &info, nullptr),
            kDwInvalidArgument);
  EXPECT_EQ(info.handle, 5u);
  EXPECT_EQ(info.type, 6);
  // Open() and the table tests start their handle at 0 and rely on this rule; 77 shows that the
  // handle is left alone and not merely set to 0.
  DwDocument handle = 77;
  DwOpenMode mode;
  EXPECT_EQ(api_.DwOpenDocument(dir_.File("missing").c_str(), &handle, &mode),
            kDwFileNotFound);
  EXPECT_EQ(handle, 77u);
}

// Unknown members at every level, and optional ones present or absent.
SketchDocument DocumentWithExtras() {
  // Page 1 ends up with the group first and the lime note second, the reverse of SampleDocument.
  // Inside the group the lime note is child 1 and the yellow one child 2. The removals in
  // SavingKeepsEverythingItDidNotChange depend on this order.
  SketchAnnotation nested = LimeNote();
  nested.members.push_back({"author", "inner"});
  SketchAnnotation group = Group({nested, Note(kYellow)});
  // Replaces whatever attributes Group() set. The score is a fraction, which no four-byte read
  // could deliver but which a save must still write back.
  group.attributes = {{"%Name", "g"}, {"%Score", SketchValue::Json("2.5")}};
  group.members.push_back({"z-order", SketchValue::Number(3)});
  SketchAnnotation lime = LimeNote();
  lime.members.push_back(
      {"comment", SketchValue::Json(R"({"lines":["a","b"],"empty":{}})")});
  SketchPage page1{SketchValue::Json(R"({"text":"first","numbers":[1,2.25,-3]})"),
                   {group, lime},
                   {{"rotation", SketchValue::Number(90)}}};
  SketchAnnotation childless = Note(kYellow);
  // An empty "children" list and none at all mean the same to a reader, but saving must reproduce
  // the one that was there, so the sketch has to record the difference.
  childless.empty_children = true;  // "children" present, and empty
  SketchPage page2{std::nullopt, {childless}, {}};  // no content
  SketchPage page3{SketchValue(), {}, {}};  // content present, and null
  // Members at the document's own level behave differently in two tests: extraction carries them
  // into the new file, while insertion leaves them behind.
  return SketchDocument{
      {{"title", "extras"},
       {"history", SketchValue::Json(R"([{"saved":"yesterday"}])")}},
      {page1, page2, page3}};
}

TEST_F(StandinApiTest, SavingKeepsEverythingItDidNotChange) {
  SketchDocument original = DocumentWithExtras();
  std::string path = WriteDocument(dir_, "extras.xdw", original);
  DwDocument document = Open(path, kOpenForEditing);
  // Saves before any change, so a difference in the text can only come from reading and writing,
  // not from the removals that follow.
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(ReadWholeFile(path), SketchText(original))
      << "same members, same order, laid out the same";

  // Remove the top-level lime note of page 1 and the nested one inside the
  // group; everything else stays.
  DwAnnotation group = Info(document, 1, 0, 1).handle;
  // Takes the lime note after the group. The group's handle, fetched beforehand, stays valid
  // through this removal and is used for the next one.
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, 0, 2).handle,
                                    nullptr),
            kOk);
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, group, 1).handle,
                                    nullptr),
            kOk);
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  SketchDocument expected = original;
  std::vector<SketchAnnotation>& first_page = expected.pages[0].annotations;
  // Applies the same two removals to the sketch: begin() + 1 is the top-level lime note, and the
  // group's first child is the nested one. The group keeps its yellow note and its unknown
  // members.
  first_page.erase(first_page.begin() + 1);
  first_page[0].children.erase(first_page[0].children.begin());
  EXPECT_EQ(ReadWholeFile(path), SketchText(expected));
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"extras.xdw"})
      << "nothing left beside it";
}

TEST_F(StandinApiTest, ExtractionWritesOnePageWithItsAnnotationsAndExtras) {
  SketchDocument original = DocumentWithExtras();
  DwDocument document =
      Open(WriteDocument(dir_, "extras.xdw", original), kOpenForReading);
  for (std::int32_t page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    std::string target = dir_.File("page" + std::to_string(page) + ".xdw");
    ASSERT_EQ(api_.DwExtractPage(document, page, target.c_str(), nullptr), kOk);
    SketchDocument expected = original;
    // Keeps the document-level members of the original and swaps the page list for one page. The
    // API's page 1 is element 0 of the sketch, hence the subtraction.
    expected.pages = {original.pages[static_cast<std::size_t>(page - 1)]};
    EXPECT_EQ(ReadWholeFile(target), SketchText(expected));

    // The new file is a document of its own.
    DwDocument extracted = Open(target, kOpenForReading);
    EXPECT_EQ(PageCount(extracted), 1);
    EXPECT_EQ(AnnotationCount(extracted, 1), AnnotationCount(document, page));
  }
}

TEST_F(StandinApiTest, ExtractionReflectsUnsavedChanges) {
  std::string path = WriteSample();
  DwDocument document = Open(path, kOpenForEditing);
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, 0, 1).handle,
                                    nullptr),
            kOk);
  std::string target = dir_.File("out.xdw");
  ASSERT_EQ(api_.DwExtractPage(document, 1, target.c_str(), nullptr), kOk);
  // Page 1 had the note and the group. The extract holds the group alone, so it came from the
  // document in memory, while the file still has both.
  EXPECT_EQ(AnnotationsIn(target, 0), 1);
  EXPECT_EQ(AnnotationsIn(path, 0), 2)
      << "the document's own file is not touched";
}

TEST_F(StandinApiTest, ExtractionNeverWritesThroughWhatIsAlreadyThere) {
  DwDocument document = Open(WriteSample(), kOpenForReading);
  // A symbolic link to a file that does not exist yet: creating the file
  // exclusively refuses it instead of creating the file it points to.
  std::string dangling = dir_.File("link.xdw");
  ASSERT_EQ(::symlink(dir_.File("pointed-at.xdw").c_str(), dangling.c_str()), 0);
  EXPECT_EQ(api_.DwExtractPage(document, 1, dangling.c_str(), nullptr),
            kDwFileExists);
  EXPECT_FALSE(ReadWholeFile(dir_.File("pointed-at.xdw")).has_value());

  std::string target = dir_.File("once.xdw");
  // Page 2 is extracted first and page 1 tried second because their contents differ; if the second
  // call overwrote the target, the comparison below would notice.
  ASSERT_EQ(api_.DwExtractPage(document, 2, target.c_str(), nullptr), kOk);
  std::optional<std::string> first = ReadWholeFile(target);
  EXPECT_EQ(api_.DwExtractPage(document, 1, target.c_str(), nullptr),
            kDwFileExists);
  EXPECT_EQ(ReadWholeFile(target), first) << "the earlier extraction is kept";
}

TEST_F(StandinApiTest, ClosingDropsUnsavedChanges) {
  std::string path = WriteSample();
  std::optional<std::string> before = ReadWholeFile(path);
  DwDocument document = Open(path, kOpenForEditing);
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, 0, 1).handle,
                                    nullptr),
            kOk);
  // Inserts the document's own file, which is read from disk and still has three pages, so the
  // count becomes 3 + 3 = 6. Closing must drop this as well as the removal.
  ASSERT_EQ(api_.DwInsertDocument(document, 1, path.c_str(), nullptr), kOk);
  EXPECT_EQ(PageCount(document), 6);
  Close(document);
  EXPECT_EQ(ReadWholeFile(path), before);
  DwDocument again = Open(path, kOpenForReading);
  EXPECT_EQ(PageCount(again), 3);
  EXPECT_EQ(AnnotationCount(again, 1), 2);
}

TEST_F(StandinApiTest, RemovalRenumbersAndTakesChildrenAlong) {
  const Sketch document = {
      {"one", {Note(1), Note(2), Group({Note(31), Note(32)}), Note(4)}}};
  DwDocument doc = Open(WriteDocument(dir_, "r.xdw", document), kOpenForEditing);
  // All handles are taken before anything is removed, since indices shift afterwards. The fill
  // colours 1, 2, 31, 32 and 4 serve as names for the notes.
  DwAnnotation second = Info(doc, 1, 0, 2).handle;
  DwAnnotation group = Info(doc, 1, 0, 3).handle;
  DwAnnotation last = Info(doc, 1, 0, 4).handle;
  DwAnnotation child31 = Info(doc, 1, group, 1).handle;
  DwAnnotation child32 = Info(doc, 1, group, 2).handle;

  // The page goes from 1, 2, group, 4 to 1, group, 4: the group moves from index 3 to 2 and the
  // last note from 4 to 3, with their handles unchanged.
  ASSERT_EQ(api_.DwRemoveAnnotation(doc, second, nullptr), kOk);
  EXPECT_EQ(AnnotationCount(doc, 1), 3);
  EXPECT_EQ(Info(doc, 1, 0, 2).handle, group) << "later ones move up";
  EXPECT_EQ(Info(doc, 1, 0, 3).handle, last);
  EXPECT_EQ(Colour(second), std::nullopt);
  EXPECT_EQ(api_.DwRemoveAnnotation(doc, second, nullptr), kDwInvalidArgument)
      << "gone is gone";

  // A child goes from its parent's list only.
  ASSERT_EQ(api_.DwRemoveAnnotation(doc, child31, nullptr), kOk);
  // The page still counts three, because the removed child was counted by the group. The remaining
  // child moves from index 2 to 1.
  EXPECT_EQ(AnnotationCount(doc, 1), 3);
  EXPECT_EQ(Info(doc, 1, 0, 2).childCount, 1);
  EXPECT_EQ(Info(doc, 1, group, 1).handle, child32);

  // A parent goes with its children.
  ASSERT_EQ(api_.DwRemoveAnnotation(doc, group, nullptr), kOk);
  EXPECT_EQ(AnnotationCount(doc, 1), 2);
  // The child was not removed by name; its handle must die with its parent. The page is left with
  // the notes coloured 1 and 4.
  EXPECT_EQ(Colour(child32), std::nullopt);
  EXPECT_EQ(Colour(Info(doc, 1, 0, 1).handle), 1u);
  EXPECT_EQ(Colour(Info(doc, 1, 0, 2).handle), 4u);
}

TEST_F(StandinApiTest, InsertionPlacesTheFirstInsertedPageAtThePosition) {
  std::string inserted = WriteDocument(
      dir_, "insert.xdw",
      Sketch{{"A", {LimeNote()}}, {"B", {}}});
  const struct {
    std::int32_t position;
    std::vector<std::string> contents;
  } cases[] = {
      {1, {"A", "B", "one", "two", "three"}},
      {2, {"one", "A", "B", "two", "three"}},
      {3, {"one", "two", "A", "B", "three"}},
      {4, {"one", "two", "three", "A", "B"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    // Each position gets a fresh target file, because saving changes it and the next case must
    // again start from three pages.
    std::string path = WriteSample("target" + std::to_string(c.position) + ".xdw");
    DwDocument document = Open(path, kOpenForEditing);
    ASSERT_EQ(api_.DwInsertDocument(document, c.position, inserted.c_str(),
                                    nullptr),
              kOk);
    EXPECT_EQ(PageCount(document), 5);
    // The inserted pages bring their annotations, readable at once.
    EXPECT_EQ(AnnotationCount(document, c.position), 1);
    // Looks at the inserted page A through the open document before any save, so the annotations
    // must be there without reopening.
    EXPECT_EQ(Colour(Info(document, c.position, 0, 1).handle), LIME_FILL_COLOR);
    ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
    EXPECT_EQ(Contents(path), c.contents);
  }
}

TEST_F(StandinApiTest, InsertedPagesKeepTheirExtras) {
  SketchDocument extras = DocumentWithExtras();
  std::string inserted = WriteDocument(dir_, "extras.xdw", extras);
  std::string path = WriteSample();
  DwDocument document = Open(path, kOpenForEditing);
  ASSERT_EQ(api_.DwInsertDocument(document, 4, inserted.c_str(), nullptr), kOk);
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  // The target keeps its own document-level members (none), not the
  // inserted document's.
  SketchDocument expected{{}, SampleDocument()};
  // Position 4 of a three-page document appends, so the inserted pages, with their unknown
  // members, follow the sample's own.
  expected.pages.insert(expected.pages.end(), extras.pages.begin(),
                        extras.pages.end());
  EXPECT_EQ(ReadWholeFile(path), SketchText(expected));
}

TEST_F(StandinApiTest, SaveReplacesTheFileInsteadOfWritingIntoIt) {
  std::string path = WriteSample();
  // Set by hand so that the check below compares against a known mode and not one that depends on
  // the umask.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::optional<std::string> before = ReadWholeFile(path);
  // A second name for the old file: whoever still reads it sees it whole.
  std::string old_name = dir_.File("old.xdw");
  // Both names are hard links to one file. Writing into it in place would change what old.xdw
  // shows too, whereas putting a new file under the name leaves the old content reachable here.
  ASSERT_EQ(::link(path.c_str(), old_name.c_str()), 0);

  DwDocument document = Open(path, kOpenForEditing);
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 3, 0, 1).handle,
                                    nullptr),
            kOk);
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(ReadWholeFile(old_name), before);
  EXPECT_EQ(AnnotationsIn(path, 2), 0);
  struct stat info;
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // The mask keeps the permission bits and drops the file type that st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "permissions are kept";
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"old.xdw", "sample.xdw"}));

  // The handle goes on working on the saved document.
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, 0, 1).handle,
                                    nullptr),
            kOk);
  // The first save put a different file under the path, so this one shows that the handle is not
  // tied to the old file and can save again.
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(AnnotationsIn(path, 0), 1);
}

// Writes to regular files fail beyond a size limit while one of these lives;
// the limit holds for root too.
class FileSizeLimit {
 public:
  // Callers must check ok() before relying on the limit, since setrlimit can refuse, for instance
  // when `bytes` is above the hard limit. The limit holds for the whole process, so the object
  // should live just around the call under test.
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the write fails
    // with an error, which is what the library has to handle.
    saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Lowers the soft limit and keeps the hard one; a lowered hard limit could not be raised again
    // without privileges.
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  // Puts the limit back before the signal handler. The other way round, a write in between could
  // still pass the limit and end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, saved_signal_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*saved_signal_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(StandinApiTest, SaveThatCannotBeWrittenLeavesTheOldFileWhole) {
  Sketch pages;
  // Two hundred pages make the document much larger than the 4096 bytes allowed below, so the save
  // breaks off after some data was written and not at the start.
  for (int i = 0; i < 200; ++i) {
    pages.push_back({"page " + std::to_string(i), {LimeNote(), Note(kYellow)}});
  }
  std::string path = WriteDocument(dir_, "big.xdw", pages);
  std::optional<std::string> before = ReadWholeFile(path);
  // Guards that assumption: should the format become more compact, the test stops here instead of
  // passing without a failed write.
  ASSERT_GT(before->size(), 16384u);

  DwDocument document = Open(path, kOpenForEditing);
  // Makes the document differ from its file, so an old file that was overwritten by mistake cannot
  // look whole.
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, 0, 1).handle,
                                    nullptr),
            kOk);
  // Declared outside the block so that the result is compared after the limit is lifted and the
  // old settings are back.
  DwResult saved;
  {
    FileSizeLimit limit(4096);  // the new file breaks off part-way
    ASSERT_TRUE(limit.ok());
    saved = api_.DwSaveDocument(document, nullptr);
  }
  EXPECT_EQ(saved, kDiskFull);
  EXPECT_EQ(ReadWholeFile(path), before) << "the old file is whole";
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"big.xdw"})
      << "the part-written file is gone";

  // Extraction that breaks off leaves nothing behind either.
  std::string target = dir_.File("one.xdw");
  {
    // One page needs far less than 4096 bytes, so the limit is cut to 16, below the size of even a
    // single-page document.
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(api_.DwExtractPage(document, 1, target.c_str(), nullptr),
              kDiskFull);
  }
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"big.xdw"});

  // Once there is room again, the change is still there to be saved.
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  // The removal survived the failed save: of the two notes on the first page the yellow one
  // remains.
  EXPECT_EQ(AnnotationsIn(path, 0), 1);
}

TEST_F(StandinApiTest, CodePage932PathsMeetUtf8FileNames) {
  // The file system's names are UTF-8; the API's paths are code page 932
  // (this file's narrow literals are compiled as such).
  WriteDocument(dir_, u8"報告書.xdw", SampleDocument());
  std::string path = dir_.path() + "/" + "報告書.xdw";
  // If the narrow literals were compiled as UTF-8, both paths would be equal and the rest would
  // pass without any conversion taking place.
  ASSERT_NE(path, dir_.File(u8"報告書.xdw")) << "the two encodings differ";
  DwDocument document = Open(path, kOpenForEditing);
  EXPECT_EQ(PageCount(document), 3);

  std::string extracted = dir_.path() + "/" + "抜粋.xdw";
  ASSERT_EQ(api_.DwExtractPage(document, 1, extracted.c_str(), nullptr), kOk);
  // Reads by the UTF-8 name what the library was told to write by the code page 932 name, so the
  // conversion is checked for creating files as well as for opening them.
  EXPECT_EQ(Contents(dir_.File(u8"抜粋.xdw")), std::vector<std::string>{"one"});

  // Takes the path through the conversion a third way, by insertion; the save that follows then
  // has to replace the file under its UTF-8 name.
  ASSERT_EQ(api_.DwInsertDocument(document, 4, extracted.c_str(), nullptr),
            kOk);
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(Contents(dir_.File(u8"報告書.xdw")),
            (std::vector<std::string>{"one", "two", "three", "one"}));
  // A file created under the raw code page 932 bytes would appear here as an extra entry.
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{u8"報告書.xdw", u8"抜粋.xdw"}));
}

}  // namespace
}  // namespace limesifter::standin::testing
