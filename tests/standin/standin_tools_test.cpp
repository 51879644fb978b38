// The host's tools: the demonstration's sample documents, read back through
// the API and the plug-in's own marker rule, and their listing.
#include "standin/standin_tools.h"

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/api_document_library.h"
#include "extraction/marker_note.h"
#include "tests/standin/standin_test_support.h"

namespace limesifter::standin::testing {
namespace {

// What ReadPages found on one page. The three flags record near misses: annotations that share a
// marker's type or colour, or both but below another annotation, without being markers.
struct PageReading {
  int markers = 0;             // top-level lime sticky notes
  bool other_colour = false;   // a top-level sticky note, not lime
  bool lime_other_type = false;
  bool nested_lime_note = false;
};

// Reads every page of a document through the API.
std::vector<PageReading> ReadPages(DocumentLibrary& api, const std::string& path) {
  std::vector<PageReading> pages;
  DwOpenMode mode;
  DwDocument document = 0;
  EXPECT_EQ(api.DwOpenDocument(path.c_str(), &document, &mode), 0) << path;
  // The checks here are EXPECTs, since ASSERT needs a function that returns void. A document that
  // did not open is therefore caught by its handle still being 0, and gives no pages.
  if (document == 0) return pages;
  auto colour = [&](DwAnnotation annotation) {
    // An attribute that cannot be read counts as colour 0, so an annotation without a fill colour
    // is simply not lime.
    std::uint32_t value = 0;
    DwResult r = api.DwGetAnnotationAttribute(annotation, FILL_COLOR_ATTRIBUTE,
                                              &value, 4, nullptr);
    return DwFailed(r) ? 0u : value;
  };
  DwDocumentInfo info;
  EXPECT_EQ(api.DwGetDocumentInfo(document, &info), 0);
  for (std::int32_t page = 1; page <= info.pageCount; ++page) {
    PageReading reading;
    DwPageInfo page_info;
    EXPECT_EQ(api.DwGetPageInfo(document, page, &page_info), 0);
    // Annotations, like pages, count from 1, and parent handle 0 asks for those directly on the
    // page.
    for (std::int32_t i = 1; i <= page_info.annotationCount; ++i) {
      DwAnnotationInfo note;
      EXPECT_EQ(api.DwGetAnnotationInfo(document, page, 0, i, &note, nullptr), 0);
      bool lime = colour(note.handle) == LIME_FILL_COLOR;
      // The count follows the plug-in's own rule, while the flags below compare type and colour
      // here, independently of it.
      if (IsMarkerNote(api, note)) ++reading.markers;
      if (note.type == ANNOTATION_TYPE_STICKY_NOTE && !lime) {
        reading.other_colour = true;
      }
      if (note.type != ANNOTATION_TYPE_STICKY_NOTE && lime) {
        reading.lime_other_type = true;
      }
      // Only direct children are read, through the parent's handle; anything deeper goes unseen.
      for (std::int32_t c = 1; c <= note.childCount; ++c) {
        DwAnnotationInfo child;
        EXPECT_EQ(api.DwGetAnnotationInfo(document, page, note.handle, c,
                                          &child, nullptr),
                  0);
        if (child.type == ANNOTATION_TYPE_STICKY_NOTE &&
            colour(child.handle) == LIME_FILL_COLOR) {
          reading.nested_lime_note = true;
        }
      }
    }
    pages.push_back(reading);
  }
  EXPECT_EQ(api.DwCloseDocument(document, nullptr), 0);
  return pages;
}

// Turns indexes into page numbers: a marker in pages[1] gives 2. A page with two markers appears
// once, so the number of markers has to be checked separately.
std::set<int> MarkedPages(const std::vector<PageReading>& pages) {
  std::set<int> marked;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i].markers > 0) marked.insert(static_cast<int>(i + 1));
  }
  return marked;
}

TEST(StandinToolsTest, SamplesHoldWhatTheDemonstrationNeeds) {
  ScratchFolder dir;
  std::string folder = dir.File("samples/new");  // created on the way
  std::ostringstream report;
  ASSERT_TRUE(WriteSampleDocuments(folder, report)) << report.str();
  ApiDocumentLibrary api;

  std::vector<PageReading> marked = ReadPages(api, folder + "/marked.xdw");
  ASSERT_EQ(marked.size(), 10u);
  EXPECT_EQ(MarkedPages(marked), (std::set<int>{2, 5, 9}));
  EXPECT_EQ(marked[4].markers, 2) << "page 5 bears two";
  // Near misses, each on a page that no marker marks.
  auto on_unmarked_page = [&](bool PageReading::*what) {
    for (std::size_t i = 0; i < marked.size(); ++i) {
      // A pointer to member lets one loop serve all three flags. A page that also has a marker
      // does not count: it would be reported as marked whether or not the near miss was mistaken
      // for one.
      if (marked[i].*what && marked[i].markers == 0) return true;
    }
    return false;
  };
  EXPECT_TRUE(on_unmarked_page(&PageReading::other_colour));
  EXPECT_TRUE(on_unmarked_page(&PageReading::lime_other_type));
  EXPECT_TRUE(on_unmarked_page(&PageReading::nested_lime_note));

  // A document that failed to open would also give the empty set, but ReadPages has then already
  // recorded a failure.
  EXPECT_EQ(MarkedPages(ReadPages(api, folder + "/unmarked.xdw")),
            std::set<int>{});
  // The API's paths are code page 932; this literal is compiled as such.
  std::vector<PageReading> japanese =
      ReadPages(api, folder + "/" + "報告書.xdw");
  EXPECT_FALSE(japanese.empty());
  EXPECT_EQ(MarkedPages(japanese), std::set<int>{2});

  DwOpenMode mode;
  DwDocument document = 0;
  EXPECT_EQ(api.DwOpenDocument((folder + "/not-a-document.xdw").c_str(),
                               &document, &mode),
            kDwBadFormat);

  // Written again over the old ones, the samples come out the same.
  std::optional<std::string> first = ReadWholeFile(folder + "/marked.xdw");
  std::ostringstream again;
  ASSERT_TRUE(WriteSampleDocuments(folder, again)) << again.str();
  EXPECT_EQ(ReadWholeFile(folder + "/marked.xdw"), first);
  // The report must match too, so it may not depend on whether the files were there before.
  EXPECT_EQ(again.str(), report.str());
}

TEST(StandinToolsTest, SampleFolderThatCannotBeMadeIsReported) {
  ScratchFolder dir;
  ASSERT_TRUE(WriteWholeFile(dir.File("file"), "x"));
  std::ostringstream report;
  // `file` is a regular file, so no folder can be made below it, whatever rights the test runs
  // with.
  EXPECT_FALSE(WriteSampleDocuments(dir.File("file/samples"), report));
  EXPECT_NE(report.str().find("file/samples"), std::string::npos)
      << report.str();
}

// The lines of the listing that carry the flag, each with the page it is on.
std::vector<std::string> FlaggedPages(const std::string& listing) {
  // A line starting with "page " sets the current page: after "page 5: ...", each flagged line up
  // to the next such line adds "page 5". Two markers on a page thus give it twice.
  std::vector<std::string> flagged;
  std::istringstream lines(listing);
  std::string page;
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("page ", 0) == 0) page = line.substr(0, line.find(':'));
    if (line.find("[lime marker]") != std::string::npos) flagged.push_back(page);
  }
  return flagged;
}

TEST(StandinToolsTest, ListingFlagsTopLevelLimeStickyNotesOnly) {
  ScratchFolder dir;
  std::ostringstream report;
  ASSERT_TRUE(WriteSampleDocuments(dir.path(), report)) << report.str();

  std::ostringstream listing;
  ASSERT_TRUE(DescribeDocument(dir.File("marked.xdw"), listing));
  // Page 5 comes twice for its two markers. A near miss that was wrongly flagged would show here
  // as an extra entry.
  EXPECT_EQ(FlaggedPages(listing.str()),
            (std::vector<std::string>{"page 2", "page 5", "page 5", "page 9"}))
      << listing.str();
  const std::string text = listing.str();
  EXPECT_NE(text.find("10 pages"), std::string::npos) << text;
  EXPECT_NE(text.find("page 10:"), std::string::npos) << text;
  // A child is listed under its parent, indented further, and not flagged.
  EXPECT_NE(text.find("\n    - type 32794 (sticky note) %FillColor=12779421"),
            std::string::npos)
      << text;

  std::ostringstream japanese;
  // DescribeDocument is given the name in UTF-8, unlike the API in the samples test, whose paths
  // are code page 932.
  ASSERT_TRUE(DescribeDocument(dir.File(u8"報告書.xdw"), japanese));
  EXPECT_EQ(FlaggedPages(japanese.str()), std::vector<std::string>{"page 2"});
  EXPECT_NE(japanese.str().find(u8"第2ページ"), std::string::npos)
      << "content is shown as UTF-8 text";

  std::ostringstream unmarked;
  ASSERT_TRUE(DescribeDocument(dir.File("unmarked.xdw"), unmarked));
  EXPECT_EQ(FlaggedPages(unmarked.str()), std::vector<std::string>{});
}

TEST(StandinToolsTest, ListingOfWhatIsNotADocumentFails) {
  ScratchFolder dir;
  std::ostringstream report;
  ASSERT_TRUE(WriteSampleDocuments(dir.path(), report)) << report.str();
  // Three different failures: a file with the wrong content, no file at all, and a folder. The
  // output must name the path in each case.
  const std::string cases[] = {dir.File("not-a-document.xdw"),
                               dir.File("missing.xdw"), dir.path()};
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    std::ostringstream out;
    EXPECT_FALSE(DescribeDocument(path, out));
    EXPECT_NE(out.str().find(path), std::string::npos) << out.str();
  }
}

TEST(StandinToolsTest, ListingOfContentNestedTooDeeplyFailsWithoutFollowingIt) {
  ScratchFolder dir;
  const std::string path = dir.File("deep.xdw");
  // The brackets balance, so the text is well-formed JSON and only its depth of 100000 is wrong.
  // Following it by recursion could exhaust the stack; the expected message shows that reading
  // stopped at the limit of 512.
  ASSERT_TRUE(WriteWholeFile(
      path, R"({"standin-document": 1, "pages": [{"content": )" +
                std::string(100000, '[') + std::string(100000, ']') +
                R"(, "annotations": []}]})"));
  std::ostringstream out;
  EXPECT_FALSE(DescribeDocument(path, out));
  EXPECT_NE(out.str().find("nested deeper than 512"), std::string::npos)
      << out.str();
}

}  // namespace
}  // namespace limesifter::standin::testing
