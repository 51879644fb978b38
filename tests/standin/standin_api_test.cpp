// The stand-in library's exported functions, through ApiDocumentLibrary:
// what only a caller of the C functions meets. Handles, never shared between
// documents nor reused; attribute buffers of every size and values of every
// kind; and the code each call answers for records of another size, missing
// and reserved pointers, handles of another kind or of another document, and
// paths the system's files refuse. What any document library does is the
// contract's (tests/contract); what the stand-in's files keep is
// standin_api_files_test.cpp's.
#include <sys/stat.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/standin/standin_api_fixture.h"

namespace limesifter::standin::testing {
namespace {

// Drives the exported calls over small files written for each test and compares the answers with
// exact values. The first test gathers annotation handles from several openings in one set, the
// second reads attributes into a marked buffer, and the third runs a table of refused calls
// against documents that stay open throughout. Documents opened with Open go on the fixture's
// open_ list, and TearDown closes whatever is left there; closing early goes through Close, which
// also takes the handle off the list. Refused calls are followed by checks that buffers, documents
// and files are as they were.
TEST_F(StandinApiTest, AnnotationHandlesAreStableAndNeverShared) {
  std::string path = WriteSample();
  std::set<DwAnnotation> seen;
  std::set<DwDocument> documents;
  // Adds four handles for the document it is given: the two annotations at the top of page 1, the
  // one inside the group and the one on page 3. All go into the one set, so a number met before,
  // in this document or an earlier one, makes the insert fail.
  auto collect = [&](DwDocument document) {
    for (std::int32_t index = 1; index <= 2; ++index) {
      DwAnnotation handle = Info(document, 1, 0, index).handle;
      EXPECT_NE(handle, 0u);
      EXPECT_EQ(Info(document, 1, 0, index).handle, handle)
          << "listing again gives the same handle";
      EXPECT_TRUE(seen.insert(handle).second) << "handle " << handle;
    }
    // The group's handle is the parent for the next listing, where index 1 means the yellow note
    // inside it; a parent of 0 lists the page itself.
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
  EXPECT_EQ(documents.count(third), 0u) << "document handles are not reused";
  EXPECT_NE(third, 0u);

  // Inserted pages get handles of their own too.
  DwDocument editor = Open(path, kOpenForEditing);
  // Inserting at position 1 puts the file's three pages in front, so page 1 is now an inserted
  // page and page 4 the editor's own first page. Neither note has been listed in this opening yet,
  // so both handles must be new to the set.
  ASSERT_EQ(api_.DwInsertDocument(editor, 1, path.c_str(), nullptr), kOk);
  EXPECT_TRUE(seen.insert(Info(editor, 1, 0, 1).handle).second);
  EXPECT_TRUE(seen.insert(Info(editor, 4, 0, 1).handle).second);
}

TEST_F(StandinApiTest, AttributeIsWrittenOnlyWhenItFitsTheBuffer) {
  SketchAnnotation attributed = LimeNote();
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
    // The size the call is told. The buffer behind it has 8 bytes in each case, so 8 is the
    // largest value a row may use.
    std::int32_t size;
    DwResult expected;
    std::uint32_t value;  // when it succeeds
  };
  // A size above four is accepted but still gets four bytes, while 3, 0 and a negative size are
  // refused. -1 reads back as 0xFFFFFFFF; 4294967296 is one more than 32 bits can hold and is
  // refused, not cut down to its low bits, which would be 0.
  const Case cases[] = {
      {"larger buffer", "%FillColor", 8, kOk, LIME_FILL_COLOR},
      {"buffer too small", "%FillColor", 3, kDwInvalidArgument, 0},
      {"no buffer size", "%FillColor", 0, kDwInvalidArgument, 0},
      {"negative size", "%FillColor", -4, kDwInvalidArgument, 0},
      {"negative value", "%Minus", 4, kOk, 0xFFFFFFFFu},
      {"beyond 32 bits", "%Big", 4, kDwInvalidArgument, 0},
      {"not an integer", "%Text", 4, kDwInvalidArgument, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unsigned char buffer[8];
    // 0xAA marks bytes the call has not touched, so a write past the value or on a failure shows
    // up in the comparison.
    std::memset(buffer, 0xAA, sizeof buffer);
    DwResult r =
        api_.DwGetAnnotationAttribute(note, c.attribute, buffer, c.size, nullptr);
    EXPECT_EQ(r, c.expected);
    unsigned char expected[8];
    std::memset(expected, 0xAA, sizeof expected);
    if (r == kOk) {
      for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first, whatever the size given. The lime note's 12779421 is
        // 0x00C2FF9D, so the buffer must hold 9D FF C2 00 and then four bytes of AA.
        expected[i] = static_cast<unsigned char>(c.value >> (8 * i));
      }
    }
    EXPECT_EQ(0, std::memcmp(buffer, expected, sizeof buffer))
        << "only the value's four bytes, and only on success";
  }
  // Both calls give a proper size of 4, so the missing buffer or name is the only reason to
  // refuse; the 7 shows that nothing was stored on the way.
  std::uint32_t untouched = 7;
  EXPECT_EQ(api_.DwGetAnnotationAttribute(note, FILL_COLOR_ATTRIBUTE, nullptr,
                                          4, nullptr),
            kDwInvalidArgument);
  EXPECT_EQ(api_.DwGetAnnotationAttribute(note, nullptr, &untouched, 4, nullptr),
            kDwInvalidArgument);
  EXPECT_EQ(untouched, 7u);
}

// What the calls answer for arguments only a caller of the C functions can
// get wrong (records of another size, missing pointers, reserved pointers,
// handles of another kind or of another document) and for paths the
// system's files refuse. Pages and indices out of range, closed documents and
// read-only ones are the contract's.
TEST_F(StandinApiTest, FailuresAnswerTheirCodes) {
  const std::string sample = WriteSample();
  const std::string not_a_document = dir_.File("text.xdw");
  ASSERT_TRUE(WriteWholeFile(not_a_document, "text"));
  const std::string existing = dir_.File("existing.xdw");
  ASSERT_TRUE(WriteWholeFile(existing, "keep me"));
  ASSERT_EQ(::mkdir(dir_.File("folder.xdw").c_str(), 0755), 0);

  DwDocument reader = Open(sample, kOpenForReading);
  DwDocument editor = Open(WriteSample("edit.xdw"), kOpenForEditing);
  DwDocument other = Open(WriteSample("other.xdw"), kOpenForEditing);
  DwAnnotation on_page1 = Info(editor, 1, 0, 1).handle;
  DwAnnotation of_other = Info(other, 1, 0, 1).handle;
  // The sample is opened a second time and closed again, which leaves of_closed stale although the
  // reader still has the same file open.
  DwDocument closed = Open(sample, kOpenForReading);
  DwAnnotation of_closed = Info(closed, 1, 0, 1).handle;
  Close(closed);

  // Sets size, access and option, so that a row can spoil one of them at a time. An opening that
  // succeeds against expectation goes on open_ and is closed by TearDown.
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
  // This and the next two helpers overwrite the size a new record starts with. The fixture's own
  // helpers leave that size alone and expect kOk, so a row with another size tests just that.
  auto document_info = [&](DwDocument document, std::int32_t size) {
    DwDocumentInfo info;
    info.size = size;
    return api_.DwGetDocumentInfo(document, &info);
  };
  auto page_info = [&](DwDocument document, std::int32_t page,
                       std::int32_t size) {
    DwPageInfo info;
    info.size = size;
    return api_.DwGetPageInfo(document, page, &info);
  };
  auto annotation_info = [&](DwDocument document, std::int32_t page,
                             DwAnnotation parent, std::int32_t index,
                             std::int32_t size) {
    DwAnnotationInfo info;
    info.size = size;
    return api_.DwGetAnnotationInfo(document, page, parent, index, &info,
                                    nullptr);
  };
  auto colour = [&](DwAnnotation annotation) {
    std::uint32_t value = 0;
    return api_.DwGetAnnotationAttribute(annotation, FILL_COLOR_ATTRIBUTE,
                                         &value, 4, nullptr);
  };
  auto extract = [&](DwDocument document, std::int32_t page,
                     const std::string& path) {
    return api_.DwExtractPage(document, page, path.c_str(), nullptr);
  };
  auto insert = [&](DwDocument document, std::int32_t position,
                    const std::string& path) {
    return api_.DwInsertDocument(document, position, path.c_str(), nullptr);
  };
  // Only its address matters: the calls that get it must refuse it because the pointer is not
  // null.
  int reserved = 0;

  // The rows hold calls, not results: each lambda captures by reference and runs in the loop
  // below, in this order and on the same open documents. Every row expects a refusal, so no row
  // may rely on an earlier one having changed something, and one that succeeded by mistake could
  // disturb those after it.
  const struct {
    const char* name;
    DwResult expected;
    std::function<DwResult()> call;
  } cases[] = {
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
         // A mode as constructed and a good path leave the null handle pointer as the only thing
         // wrong.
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
      {"close: annotation handle", kDwInvalidArgument,
       [&] { return api_.DwCloseDocument(on_page1, nullptr); }},
      {"close: reserved", kDwInvalidArgument,
       [&] { return api_.DwCloseDocument(reader, &reserved); }},

      {"document info: record size", kDwInvalidArgument,
       [&] { return document_info(reader, 32); }},
      {"document info: no record", kDwInvalidArgument,
       [&] { return api_.DwGetDocumentInfo(reader, nullptr); }},

      {"page info: record size", kDwInvalidArgument,
       [&] { return page_info(reader, 1, 40); }},

      {"annotation info: parent of another document", kDwInvalidArgument,
       [&] { return annotation_info(editor, 1, of_other, 1, 32); }},
      {"annotation info: record size", kDwInvalidArgument,
       [&] { return annotation_info(editor, 1, 0, 1, 28); }},
      {"annotation info: reserved", kDwInvalidArgument,
       [&] {
         DwAnnotationInfo info;
         return api_.DwGetAnnotationInfo(editor, 1, 0, 1, &info, &reserved);
       }},

      {"attribute: no annotation", kDwInvalidArgument,
       [&] { return colour(0); }},
      {"attribute: document handle", kDwInvalidArgument,
       [&] { return colour(reader); }},

      {"extract: onto a folder", kDwFileExists,
       [&] { return extract(reader, 1, dir_.File("folder.xdw")); }},
      {"extract: no path", kDwInvalidArgument,
       [&] { return api_.DwExtractPage(reader, 1, nullptr, nullptr); }},

      {"save: reserved", kDwInvalidArgument,
       [&] { return api_.DwSaveDocument(editor, &reserved); }},

      {"remove: annotation of another document", kDwInvalidArgument,
       [&] { return api_.DwRemoveAnnotation(editor, of_other, nullptr); }},
      {"remove: annotation of a closed document", kDwInvalidArgument,
       [&] { return api_.DwRemoveAnnotation(editor, of_closed, nullptr); }},
      {"remove: no annotation", kDwInvalidArgument,
       [&] { return api_.DwRemoveAnnotation(editor, 0, nullptr); }},

      {"insert: not a document", kDwBadFormat,
       [&] { return insert(editor, 1, not_a_document); }},
      {"insert: a folder", kDwCannotOpen,
       [&] { return insert(editor, 1, dir_.File("folder.xdw")); }},
      {"insert: no path", kDwInvalidArgument,
       [&] { return api_.DwInsertDocument(editor, 1, nullptr, nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.call(), c.expected);
  }

  // None of that changed anything.
  EXPECT_EQ(PageCount(editor), 3);
  // Two annotations show that the refused removals took nothing, and the unchanged handle that
  // trying to close a document through it did not disturb the editor.
  EXPECT_EQ(AnnotationCount(editor, 1), 2);
  EXPECT_EQ(Info(editor, 1, 0, 1).handle, on_page1);
  // The reader still answers, so the close refused for its reserved pointer did not close it.
  EXPECT_EQ(AnnotationCount(reader, 1), 2);
  EXPECT_EQ(ReadWholeFile(existing), "keep me");
  // The whole list is compared, so a file left behind by a refused extraction or insertion would
  // show.
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{"edit.xdw", "existing.xdw", "folder.xdw",
                                      "other.xdw", "sample.xdw", "text.xdw"}));
}

}  // namespace
}  // namespace limesifter::standin::testing
