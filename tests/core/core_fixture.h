// The core over fakes: documents in memory, a registry in memory, message
// boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ports/document_library.h"
#include "core/ports/platform.h"
#include "tests/fakes/fake_file_system.h"
#include "tests/fakes/fake_module_resources.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/recording_ui.h"
#include "tests/fakes/scripted_dialogs.h"
#include "tests/fakes/scripted_document_library.h"

namespace limesifter::testing {

inline FakeAnnotation LimeNote(std::string label = "lime") {
  return FakeAnnotation{ANNOTATION_TYPE_STICKY_NOTE, LIME_FILL_COLOR, {},
                        std::move(label)};
}
inline FakeAnnotation BlueNote() {
  return FakeAnnotation{ANNOTATION_TYPE_STICKY_NOTE, 0x00FF0000u, {}, "blue"};
}
inline FakeAnnotation LimeMarkerOfOtherType() {
  return FakeAnnotation{0x8001, LIME_FILL_COLOR, {}, "lime-other-type"};
}
inline FakeAnnotation GroupWithNestedLimeNote() {
  return FakeAnnotation{0x8002, std::nullopt, {LimeNote("nested")}, "group"};
}
inline FakeAnnotation ColourlessNote() {
  return FakeAnnotation{ANNOTATION_TYPE_STICKY_NOTE, std::nullopt, {},
                        "colourless"};
}

// `pages` pages with content "p1", "p2", ...; the listed pages carry one
// lime note each.
inline FakeDocument Document(int pages, const std::vector<int>& marked = {}) {
  FakeDocument doc;
  for (int p = 1; p <= pages; ++p) {
    FakePage page{"p" + std::to_string(p), {}};
    for (int m : marked) {
      if (m == p) page.annotations.push_back(LimeNote());
    }
    doc.pages.push_back(page);
  }
  return doc;
}

inline std::vector<std::string> Contents(const FakeDocument& doc) {
  std::vector<std::string> contents;
  for (const FakePage& page : doc.pages) contents.push_back(page.content);
  return contents;
}

// Top-level lime sticky notes left in a document.
inline int TopLevelLimeNotes(const FakeDocument& doc) {
  int count = 0;
  for (const FakePage& page : doc.pages) {
    for (const FakeAnnotation& a : page.annotations) {
      if (a.type == ANNOTATION_TYPE_STICKY_NOTE &&
          a.fillColor == LIME_FILL_COLOR) {
        ++count;
      }
    }
  }
  return count;
}

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() { files.environment["TMP"] = "C:\\Temp"; }

  void TearDown() override {
    // Whatever happened, nothing is left behind.
    EXPECT_TRUE(documents.OpenDocuments().empty());
    EXPECT_EQ(files.open_temp_areas, 0);
    for (const auto& [path, doc] : files.files) {
      EXPECT_EQ(path.find("\\tmp"), std::string::npos) << path;
    }
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
  }

  bool HasFile(const std::string& path) const {
    return files.files.count(path) != 0;
  }

  FakeFileSystem files;
  ScriptedDocumentLibrary documents{files};
  MemoryRegistry registry;
  RecordingUi ui;
  ScriptedDialogs dialogs;
  // "LimeSifter", from the module's path, as module start-up makes it.
  FakeModuleResources module{"C:\\Plugins\\LimeSifter.dll"};
  Platform platform{documents, registry, ui, files, dialogs, module};
};

}  // namespace limesifter::testing
