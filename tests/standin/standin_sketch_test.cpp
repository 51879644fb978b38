// Sketches of documents: what the library reads from a sketch's text, and a
// file read back as a sketch after the library changed it.
#include "docuworks/standin/standin_sketch.h"

#include <gtest/gtest.h>

#include "docuworks/standin/standin_library.h"
#include "docuworks/standin/standin_memory_files.h"

namespace limesifter::standin {
namespace {

constexpr std::uint32_t kYellow = 8454143;

TEST(StandinSketchTest, TheLibraryReadsWhatTheSketchSays) {
  const Sketch pages = {
      {"p1", {Note(kYellow, "yellow"), LimeNote("first"),
              Group({LimeNote("nested"), Note(std::nullopt)}, "group")}},
      {"p2 \"quoted\" \xE6\x97\xA5", {}},
      {"p3", {LimeNote()}},
  };
  EXPECT_EQ(ReadSketch(SketchText(pages)), pages);

  MemoryDocumentFiles files;
  files.AddFolder("C:\\docs");
  ASSERT_EQ(WriteSketch(files, "C:\\docs\\a.xdw", pages), 0);
  StandinDocumentLibrary library(files);
  DwOpenMode mode;
  mode.access = kOpenForEditing;
  DwDocument document = 0;
  ASSERT_EQ(library.DwOpenDocument("C:\\docs\\a.xdw", &document, &mode), 0);
  DwAnnotationInfo info;
  ASSERT_EQ(library.DwGetAnnotationInfo(document, 1, 0, 3, &info, nullptr), 0);
  EXPECT_EQ(info.type, 32790);
  EXPECT_EQ(info.childCount, 2);
  DwAnnotationInfo nested;
  ASSERT_EQ(library.DwGetAnnotationInfo(document, 1, info.handle, 1, &nested, nullptr), 0);
  std::uint32_t colour = 0;
  ASSERT_EQ(library.DwGetAnnotationAttribute(nested.handle, FILL_COLOR_ATTRIBUTE,
                                             &colour, sizeof colour, nullptr),
            0);
  EXPECT_EQ(colour, LIME_FILL_COLOR);

  ASSERT_EQ(library.DwGetAnnotationInfo(document, 1, 0, 2, &info, nullptr), 0);
  ASSERT_EQ(library.DwRemoveAnnotation(document, info.handle, nullptr), 0);
  ASSERT_EQ(library.DwSaveDocument(document, nullptr), 0);
  ASSERT_EQ(library.DwCloseDocument(document, nullptr), 0);
  Sketch expected = pages;
  expected[0].annotations.erase(expected[0].annotations.begin() + 1);
  EXPECT_EQ(ReadSketch(files, "C:\\docs\\a.xdw"), expected);
  EXPECT_EQ(ReadSketch(files, "C:\\docs\\missing.xdw"), std::nullopt);
}

}  // namespace
}  // namespace limesifter::standin
