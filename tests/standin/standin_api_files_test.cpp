// The stand-in's own document files through the exported functions: what
// is no document, what a save or an extraction keeps of a file's members,
// how a save replaces its file and what it leaves when it cannot be written,
// and code-page-932 paths over UTF-8 file names. What any document library
// does is the contract's (tests/contract).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/standin/standin_api_fixture.h"

namespace limesifter::standin::testing {
namespace {

constexpr DwResult kDiskFull = static_cast<DwResult>(0x80070070u);

// The "content" of every page of a document file, in order.
std::vector<std::string> Contents(const std::string& path) {
  std::vector<std::string> contents;
  std::optional<SketchDocument> document = ReadDocument(path);
  EXPECT_TRUE(document.has_value()) << path;
  if (!document) return contents;
  for (const SketchPage& page : document->pages) {
    contents.push_back(page.ContentText());
  }
  return contents;
}

// Annotations of a page of a document file; -1 when there is no such file,
// document or page.
int AnnotationsIn(const std::string& path, std::size_t page) {
  std::optional<SketchDocument> document = ReadDocument(path);
  if (!document || page >= document->pages.size()) return -1;
  return static_cast<int>(document->pages[page].annotations.size());
}

// 4 KiB of every byte value in turn, as no text has them.
std::string BinaryBytes() {
  std::string bytes;
  for (int i = 0; i < 4096; ++i) bytes += static_cast<char>((i * 167) % 256);
  return bytes;
}

// Files that are not stand-in documents, through DwOpenDocument and
// DwInsertDocument alike.
TEST_F(StandinApiTest, RefusesFilesThatAreNotStandinDocuments) {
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
      // What a user may select by mistake, and what a document can hold
      // that no reading may take (the plug-in sees each as no document).
      {"binary bytes", BinaryBytes()},
      {"the start of a PDF file",
       "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<< /Type /Catalog >>\n"
       "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n"},
      {"annotations not a list",
       R"({"standin-document": 1, "pages": [{"annotations": {}}]})"},
      {"type beyond 64 bits",
       R"({"standin-document": 1, "pages": [{"annotations": [{"type": 99999999999999999999999, "attributes": {}}]}]})"},
      {"number beyond a double",
       R"({"standin-document": 1, "pages": [{"content": 1e400, "annotations": []}]})"},
      {"invalid UTF-8 in a content",
       "{\"standin-document\": 1, \"pages\": [{\"content\": \"caf\xC3\x28 \xFF\xFE\", \"annotations\": []}]}"},
      {"overlong UTF-8",
       "{\"standin-document\": 1, \"pages\": [{\"content\": \"\xC0\xAF\", \"annotations\": []}]}"},
  };
  DwDocument editor = Open(WriteSample("target.xdw"), kOpenForEditing);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir_.File("bad.xdw");
    ASSERT_TRUE(WriteWholeFile(path, c.text));
    DwDocument document = 0;
    EXPECT_EQ(TryOpen(path, kOpenForReading, &document), kDwBadFormat);
    EXPECT_EQ(document, 0u) << "no handle on failure";
    EXPECT_EQ(api_.DwInsertDocument(editor, 1, path.c_str(), nullptr),
              kDwBadFormat);
  }
  EXPECT_EQ(PageCount(editor), 3) << "failed insertions add nothing";
}

// Documents whose numbers and texts lie at the edges of what a reading
// takes: each opens with its pages, a colour that no 32-bit value holds is
// no colour (so never lime, and never cut down to one), and an extracted page
// keeps its content as it was written.
TEST_F(StandinApiTest, NumbersAndTextsAtTheEdgesAreTakenAsWritten) {
  // One page a content, each with a note of the colour given.
  auto document = [](const std::vector<std::string>& contents,
                     const std::string& colour) {
    Sketch pages;
    for (const std::string& content : contents) {
      SketchAnnotation note = Note(std::nullopt);
      note.attributes.push_back({FILL_COLOR_ATTRIBUTE, SketchValue::Json(colour)});
      pages.push_back({SketchValue::Json(content), {note}});
    }
    return SketchText(pages);
  };
  const std::string lime = std::to_string(LIME_FILL_COLOR);
  const std::string long_text = "\"" + std::string(50u << 20, 'x') + "\"";
  const struct {
    const char* name;
    std::vector<std::string> contents;
    std::string colour;
    bool colour_read;  // the note answers its colour, as lime
  } cases[] = {
      // Lime plus 2^32.
      {"colour beyond 32 bits", {"\"p1\""}, "4307746717", false},
      {"colour as a huge float", {"\"p1\""}, "1e308", false},
      {"huge numbers as contents", {"1e308", "-1.5e-300"}, lime, true},
      {"fifty megabytes of content", {long_text, "\"p2\""}, lime, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File("edge.xdw");
    ASSERT_TRUE(WriteWholeFile(path, document(c.contents, c.colour)));
    const DwDocument opened = Open(path, kOpenForReading);
    ASSERT_NE(opened, 0u);
    EXPECT_EQ(PageCount(opened), static_cast<std::int32_t>(c.contents.size()));
    const DwAnnotationInfo note = Info(opened, 1, 0, 1);
    std::uint32_t colour = 0;
    const DwResult read = api_.DwGetAnnotationAttribute(
        note.handle, FILL_COLOR_ATTRIBUTE, &colour, sizeof colour, nullptr);
    if (c.colour_read) {
      EXPECT_EQ(read, kOk);
      EXPECT_EQ(colour, LIME_FILL_COLOR);
    } else {
      EXPECT_TRUE(DwFailed(read) || colour != LIME_FILL_COLOR)
          << "read as lime: " << colour;
    }
    const std::string page = dir_.File("page.xdw");
    ASSERT_EQ(api_.DwExtractPage(opened, 1, page.c_str(), nullptr), kOk);
    std::optional<SketchDocument> extracted = ReadDocument(page);
    ASSERT_TRUE(extracted.has_value());
    ASSERT_EQ(extracted->pages.size(), 1u);
    EXPECT_TRUE(extracted->pages[0].content == SketchValue::Json(c.contents[0]))
        << "the content changed";
    Close(opened);
    ASSERT_EQ(::unlink(page.c_str()), 0);
  }
}

// A file of 4 GiB or more is no document (the index's offsets are 32 bits).
// The library looks at the size before it reads: the sparse file costs
// neither disk nor memory.
TEST_F(StandinApiTest, AFileOf4GiBIsNoDocument) {
  const std::string path = dir_.File("huge.xdw");
  ASSERT_TRUE(WriteWholeFile(path, "{"));
  ASSERT_EQ(::truncate(path.c_str(), 0xFFFFFFFFLL), 0);
  DwDocument editor = Open(WriteSample("target.xdw"), kOpenForEditing);
  DwDocument document = 0;
  EXPECT_EQ(TryOpen(path, kOpenForReading, &document), kDwBadFormat);
  EXPECT_EQ(TryOpen(path, kOpenForEditing, &document), kDwBadFormat);
  EXPECT_EQ(api_.DwInsertDocument(editor, 1, path.c_str(), nullptr),
            kDwBadFormat);
  EXPECT_EQ(PageCount(editor), 3);
}

TEST_F(StandinApiTest, AnnotationsNestedTooDeeplyAreRefused) {
  auto nested = [](int depth) {
    SketchAnnotation annotation = LimeNote();
    for (int i = 1; i < depth; ++i) annotation = Group({annotation});
    return Sketch{{"deep", {annotation}}};
  };
  DwDocument document = 0;
  EXPECT_EQ(TryOpen(WriteDocument(dir_, "deep-ok.xdw", nested(kMaxAnnotationDepth)),
                    kOpenForReading, &document),
            kOk);
  EXPECT_EQ(TryOpen(WriteDocument(dir_, "deep.xdw", nested(kMaxAnnotationDepth + 1)),
                    kOpenForReading, &document),
            kDwBadFormat);
}

// Unknown members at every level, and optional ones present or absent.
SketchDocument DocumentWithExtras() {
  SketchAnnotation nested = LimeNote();
  nested.members.push_back({"author", "inner"});
  SketchAnnotation group = Group({nested, Note(kYellow)});
  group.attributes = {{"%Name", "g"}, {"%Score", SketchValue::Json("2.5")}};
  group.members.push_back({"z-order", SketchValue::Number(3)});
  SketchAnnotation lime = LimeNote();
  lime.members.push_back(
      {"comment", SketchValue::Json(R"({"lines":["a","b"],"empty":{}})")});
  SketchPage page1{SketchValue::Json(R"({"text":"first","numbers":[1,2.25,-3]})"),
                   {group, lime},
                   {{"rotation", SketchValue::Number(90)}}};
  SketchAnnotation childless = Note(kYellow);
  childless.empty_children = true;  // "children" present, and empty
  SketchPage page2{std::nullopt, {childless}, {}};  // no content
  SketchPage page3{SketchValue(), {}, {}};  // content present, and null
  return SketchDocument{
      {{"title", "extras"},
       {"history", SketchValue::Json(R"([{"saved":"yesterday"}])")}},
      {page1, page2, page3}};
}

TEST_F(StandinApiTest, SavingKeepsEverythingItDidNotChange) {
  SketchDocument original = DocumentWithExtras();
  std::string path = WriteDocument(dir_, "extras.xdw", original);
  DwDocument document = Open(path, kOpenForEditing);
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(ReadWholeFile(path), SketchText(original))
      << "same members, same order, laid out the same";

  // Remove the top-level lime note of page 1 and the nested one inside the
  // group; everything else stays.
  DwAnnotation group = Info(document, 1, 0, 1).handle;
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, 0, 2).handle,
                                    nullptr),
            kOk);
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, group, 1).handle,
                                    nullptr),
            kOk);
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  SketchDocument expected = original;
  std::vector<SketchAnnotation>& first_page = expected.pages[0].annotations;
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
    expected.pages = {original.pages[static_cast<std::size_t>(page - 1)]};
    EXPECT_EQ(ReadWholeFile(target), SketchText(expected));

    // The new file is a document of its own.
    DwDocument extracted = Open(target, kOpenForReading);
    EXPECT_EQ(PageCount(extracted), 1);
    EXPECT_EQ(AnnotationCount(extracted, 1), AnnotationCount(document, page));
  }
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
  expected.pages.insert(expected.pages.end(), extras.pages.begin(),
                        extras.pages.end());
  EXPECT_EQ(ReadWholeFile(path), SketchText(expected));
}

TEST_F(StandinApiTest, SaveReplacesTheFileInsteadOfWritingIntoIt) {
  std::string path = WriteSample();
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  std::optional<std::string> before = ReadWholeFile(path);
  // A second name for the old file: whoever still reads it sees it whole.
  std::string old_name = dir_.File("old.xdw");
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
  EXPECT_EQ(info.st_mode & 07777, 0640u) << "permissions are kept";
  EXPECT_EQ(dir_.Names(), (std::vector<std::string>{"old.xdw", "sample.xdw"}));
}

// Writes to regular files fail beyond a size limit while one of these lives;
// the limit holds for root too.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    saved_signal_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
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
  for (int i = 0; i < 200; ++i) {
    pages.push_back({"page " + std::to_string(i), {LimeNote(), Note(kYellow)}});
  }
  std::string path = WriteDocument(dir_, "big.xdw", pages);
  std::optional<std::string> before = ReadWholeFile(path);
  ASSERT_GT(before->size(), 16384u);

  DwDocument document = Open(path, kOpenForEditing);
  ASSERT_EQ(api_.DwRemoveAnnotation(document, Info(document, 1, 0, 1).handle,
                                    nullptr),
            kOk);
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
    FileSizeLimit limit(16);
    ASSERT_TRUE(limit.ok());
    EXPECT_EQ(api_.DwExtractPage(document, 1, target.c_str(), nullptr),
              kDiskFull);
  }
  EXPECT_EQ(dir_.Names(), std::vector<std::string>{"big.xdw"});

  // Once there is room again, the change is still there to be saved.
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(AnnotationsIn(path, 0), 1);
}

TEST_F(StandinApiTest, CodePage932PathsMeetUtf8FileNames) {
  // The file system's names are UTF-8; the API's paths are code page 932
  // (this file's narrow literals are compiled as such).
  WriteDocument(dir_, u8"報告書.xdw", SampleDocument());
  std::string path = dir_.path() + "/" + "報告書.xdw";
  ASSERT_NE(path, dir_.File(u8"報告書.xdw")) << "the two encodings differ";
  DwDocument document = Open(path, kOpenForEditing);
  EXPECT_EQ(PageCount(document), 3);

  std::string extracted = dir_.path() + "/" + "抜粋.xdw";
  ASSERT_EQ(api_.DwExtractPage(document, 1, extracted.c_str(), nullptr), kOk);
  EXPECT_EQ(Contents(dir_.File(u8"抜粋.xdw")), std::vector<std::string>{"one"});

  ASSERT_EQ(api_.DwInsertDocument(document, 4, extracted.c_str(), nullptr),
            kOk);
  ASSERT_EQ(api_.DwSaveDocument(document, nullptr), kOk);
  EXPECT_EQ(Contents(dir_.File(u8"報告書.xdw")),
            (std::vector<std::string>{"one", "two", "three", "one"}));
  EXPECT_EQ(dir_.Names(),
            (std::vector<std::string>{u8"報告書.xdw", u8"抜粋.xdw"}));
}

}  // namespace
}  // namespace limesifter::standin::testing
