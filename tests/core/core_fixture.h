// The core over test doubles: documents of the stand-in library kept in the
// fake file system, beneath the decorator that injects failures and records
// every call; a registry in memory; message boxes recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ports/document_library.h"
#include "core/ports/platform.h"
#include "standin/standin_faults.h"
#include "standin/standin_instrumented_library.h"
#include "standin/standin_library.h"
#include "standin/standin_sketch.h"
#include "tests/fakes/fake_document_files.h"
#include "tests/fakes/fake_file_system.h"
#include "tests/fakes/fake_module_resources.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/recording_ui.h"
#include "tests/fakes/scripted_dialogs.h"

namespace limesifter::testing {

using standin::FaultPlan;
using standin::LimeNote;
using standin::Operation;
using standin::Sketch;
using standin::SketchAnnotation;

inline SketchAnnotation BlueNote() {
  return standin::Note(0x00FF0000u, "blue");
}
inline SketchAnnotation LimeMarkerOfOtherType() {
  return standin::AnnotationOf(0x8001, LIME_FILL_COLOR, "lime-other-type");
}
inline SketchAnnotation GroupWithNestedLimeNote() {
  return standin::Group({LimeNote("nested")}, "group");
}
inline SketchAnnotation ColourlessNote() {
  return standin::Note(std::nullopt, "colourless");
}

// `pages` pages with content "p1", "p2", ...; the listed pages carry one
// lime note each.
inline Sketch Document(int pages, const std::vector<int>& marked = {}) {
  Sketch doc;
  for (int p = 1; p <= pages; ++p) {
    standin::SketchPage page{"p" + std::to_string(p), {}};
    for (int m : marked) {
      if (m == p) page.annotations.push_back(LimeNote("lime"));
    }
    doc.push_back(page);
  }
  return doc;
}

inline std::vector<std::string> Contents(const Sketch& doc) {
  std::vector<std::string> contents;
  for (const standin::SketchPage& page : doc) {
    contents.push_back(page.ContentText());
  }
  return contents;
}

// Top-level lime sticky notes left in a document.
inline int TopLevelLimeNotes(const Sketch& doc) {
  int count = 0;
  for (const standin::SketchPage& page : doc) {
    for (const SketchAnnotation& a : page.annotations) {
      if (standin::IsLimeMarker(a)) ++count;
    }
  }
  return count;
}

// A path as the call records show it: path="C:\\docs\\a.xdw".
inline std::string PathArgument(const std::string& path) {
  return "path=" + standin::Quote(standin::DisplayPath(path));
}

class CoreTest : public ::testing::Test {
 protected:
  CoreTest() {
    files.environment["TMP"] = "C:\\Temp";
    documents.RecordCalls(true);
  }

  void TearDown() override {
    // Whatever happened, nothing is left behind.
    EXPECT_TRUE(documents.OpenDocuments().empty());
    EXPECT_EQ(library.OpenDocumentCount(), 0u);
    EXPECT_EQ(files.open_temp_areas, 0);
    for (const auto& [path, bytes] : files.files) {
      EXPECT_EQ(path.find("\\tmp"), std::string::npos) << path;
    }
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
  }

  bool HasFile(const std::string& path) const {
    return files.files.count(path) != 0;
  }
  void Put(const std::string& path, const Sketch& pages) {
    files.files[path] = standin::SketchText(pages);
  }
  // The document at `path`; a test fails when there is none.
  Sketch Read(const std::string& path) const {
    auto file = files.files.find(path);
    if (file == files.files.end()) {
      ADD_FAILURE() << "no file " << path;
      return {};
    }
    std::optional<Sketch> pages = standin::ReadSketch(file->second);
    if (!pages) ADD_FAILURE() << "not a document: " << path;
    return pages.value_or(Sketch());
  }
  void Fail(Operation operation, std::uint64_t call, DwResult code) {
    documents.SetFaults(FaultPlan().FailCall(operation, call, code));
  }
  // The calls of these operations in order, each as its operation, its
  // arguments and what it made or read: "DwOpenDocument path=... access=0
  // doc=1". Results are left out.
  std::vector<std::string> Calls(std::vector<Operation> operations) const {
    std::vector<std::string> calls;
    for (const standin::CallRecord& call : documents.Calls(operations)) {
      std::string line = standin::OperationName(call.operation);
      if (!call.arguments.empty()) line += " " + call.arguments;
      if (!call.outputs.empty()) line += " " + call.outputs;
      calls.push_back(line);
    }
    return calls;
  }

  FakeFileSystem files;
  FakeDocumentFiles document_files{files};
  standin::StandinDocumentLibrary library{document_files};
  standin::InstrumentedDocumentLibrary documents{library};
  MemoryRegistry registry;
  RecordingUi ui;
  ScriptedDialogs dialogs;
  // "LimeSifter", from the module's path, as module start-up makes it.
  FakeModuleResources module{"C:\\Plugins\\LimeSifter.dll"};
  Platform platform{documents, registry, ui, files, dialogs, module};
};

}  // namespace limesifter::testing
