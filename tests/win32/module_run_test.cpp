// Whole runs of the built module under Windows: the host's call goes to
// LimeSifter.dll, which reads its profile from the registry, works on
// stand-in documents through xdwapi.dll (by ordinal) and reports in message
// boxes, which a hook on the test's thread reads and closes as a user would.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "standin/standin_sketch.h"
#include "extraction/extract_marked_pages.h"
#include "platform/win32/win32_registry.h"
#include "core/command_identity.h"
#include "plugin/plugin_command_args.h"
#include "profile/my_data.h"
#include "tests/support/win32_message_boxes.h"
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/win32_whole_file.h"
#include "tests/win32/module_under_test.h"

namespace limesifter::testing {
namespace {

using ExecuteFunction = std::int32_t(__stdcall*)(const PluginCommandArgs*);

// A stand-in document: one entry per page, the page's lime markers (top-level
// lime sticky notes) first, then other annotations that mark nothing.
struct PageLayout {
  int lime_markers;
  bool other_note;  // a sticky note of another colour
};

std::string DocumentText(const std::vector<PageLayout>& pages) {
  standin::Sketch sketch;
  for (const PageLayout& layout : pages) {
    standin::SketchPage page{"page " + std::to_string(sketch.size() + 1), {}};
    for (int m = 0; m < layout.lime_markers; ++m) {
      page.annotations.push_back(standin::LimeNote());
    }
    if (layout.other_note) page.annotations.push_back(standin::Note(255));
    sketch.push_back(std::move(page));
  }
  return standin::SketchText(sketch);
}

// What a document holds, page by page: its content and how many lime markers
// and other notes it carries.
struct PageSeen {
  std::string content;
  int lime_markers = 0;
  int other_notes = 0;
  bool operator==(const PageSeen& other) const {
    return content == other.content && lime_markers == other.lime_markers &&
           other_notes == other.other_notes;
  }
};

std::ostream& operator<<(std::ostream& out, const PageSeen& page) {
  return out << "{" << page.content << ", " << page.lime_markers << " lime, "
             << page.other_notes << " other}";
}

std::optional<std::vector<PageSeen>> ReadPages(const std::string& path) {
  std::optional<std::string> bytes = ReadWholeFile(path);
  if (!bytes) return std::nullopt;
  std::optional<standin::Sketch> document = standin::ReadSketch(*bytes);
  if (!document) return std::nullopt;
  std::vector<PageSeen> pages;
  for (const standin::SketchPage& page : *document) {
    PageSeen seen;
    seen.content = page.ContentText();
    for (const standin::SketchAnnotation& note : page.annotations) {
      if (note.FillColour() == LIME_FILL_COLOR) {
        ++seen.lime_markers;
      } else {
        ++seen.other_notes;
      }
    }
    pages.push_back(seen);
  }
  return pages;
}

// The profile key of every command, removed before and after each test.
std::string ProfilesRoot() {
  std::string path = ProfileKeyPath("x");
  return path.substr(0, path.size() - 2);
}

class ModuleRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::RegDeleteTreeA(HKEY_CURRENT_USER, ProfilesRoot().c_str());
    ASSERT_FALSE(docs.path().empty());
    ASSERT_FALSE(tmp.path().empty());
    // Through the C runtime, which the stand-in library reads its hooks
    // from; the system's environment is set along with it.
    SetEnv("TMP", tmp.path());
    SetEnv("LIMESIFTER_STANDIN_TRACE", docs / "trace.log");
    SetEnv("LIMESIFTER_STANDIN_FAULTS", "");
    module.emplace();
    ASSERT_NE(module->get(), nullptr) << ModulePath();
    execute = module->Find<ExecuteFunction>("_PLG_ExecuteCommand@4");
    ASSERT_NE(execute, nullptr);
  }

  void TearDown() override {
    // Unloading the module unloads the library, which then writes what was
    // left open into the trace.
    module.reset();
    EXPECT_TRUE(tmp.Names().empty()) << "left in TMP";
    std::optional<std::string> trace = ReadWholeFile(docs / "trace.log");
    if (trace) {
      EXPECT_EQ(trace->find("open-at-exit"), std::string::npos) << *trace;
    }
    ::RegDeleteTreeA(HKEY_CURRENT_USER, ProfilesRoot().c_str());
  }

  static void SetEnv(const std::string& name, const std::string& value) {
    ASSERT_EQ(_putenv((name + "=" + value).c_str()), 0) << name;
  }

  void SetStyle(const std::string& command, std::uint32_t style) {
    win32::Win32Registry registry;
    MyData data(registry);
    data.style = style;
    ASSERT_TRUE(data.WriteStyle(command));
  }

  // The command run over `paths` under `command`; the boxes it showed.
  std::vector<std::string> Run(const std::string& command,
                               const std::vector<std::string>& paths) {
    std::vector<const char*> pointers;
    for (const std::string& path : paths) pointers.push_back(path.c_str());
    PluginCommandArgs args{};
    args.commandName = command.c_str();
    args.fileCount = static_cast<std::int32_t>(pointers.size());
    args.filePaths = pointers.data();
    MessageBoxLog boxes(module->get());
    EXPECT_TRUE(boxes.Hooked());
    EXPECT_EQ(execute(&args), 1);
    return boxes.Lines();
  }

  ScratchFolder docs;
  ScratchFolder tmp;
  std::optional<LoadedModule> module;
  ExecuteFunction execute = nullptr;
};

const std::vector<PageLayout> kMarked = {
    {0, false}, {1, false}, {0, true}, {2, true}, {0, false}};
const std::vector<PageSeen> kMarkedPages = {{"page 2", 1, 0}, {"page 4", 2, 1}};
const std::vector<PageSeen> kMarkedPagesWithoutMarkers = {{"page 2", 0, 0},
                                                          {"page 4", 0, 1}};

std::string Output(const std::string& source) {
  return source.substr(0, source.size() - 4) + kOutputSuffix;
}

TEST_F(ModuleRunTest, TheProfileDecidesWhetherTheMarkersStay) {
  struct Case {
    std::uint32_t style;
    std::vector<PageSeen> pages;
  };
  const Case cases[] = {{0, kMarkedPages},
                        {STYLE_OMIT_MARKERS, kMarkedPagesWithoutMarkers}};
  const std::string source = docs / "marked.xdw";
  ASSERT_TRUE(WriteWholeFile(source, DocumentText(kMarked)));
  for (const Case& c : cases) {
    SCOPED_TRACE("style " + std::to_string(c.style));
    SetStyle(CommandTitle, c.style);
    EXPECT_EQ(Run(CommandTitle, {source}),
              std::vector<std::string>{"LimeSifter: Done."});
    std::optional<std::vector<PageSeen>> pages = ReadPages(Output(source));
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(*pages, c.pages);
    ::DeleteFileA(Output(source).c_str());
  }
  // The source is as it was.
  EXPECT_EQ(ReadWholeFile(source), DocumentText(kMarked));
}

TEST_F(ModuleRunTest, NamesOfCodePage932WorkInFoldersAndFiles) {
  // "ソフト" and "表" have trail bytes that are backslashes.
  const std::string folder = docs / "ソフト";
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string source = folder + "\\表の報告書.xdw";
  ASSERT_TRUE(WriteWholeFile(source, DocumentText(kMarked)));
  SetStyle(CommandTitle, 0);
  EXPECT_EQ(Run(CommandTitle, {source}),
            std::vector<std::string>{"LimeSifter: Done."});
  std::optional<std::vector<PageSeen>> pages =
      ReadPages(folder + "\\表の報告書-抽出.xdw");
  ASSERT_TRUE(pages.has_value());
  EXPECT_EQ(*pages, kMarkedPages);
}

TEST_F(ModuleRunTest, EachFileIsReportedAndTheRunGoesOn) {
  const std::string marked = docs / "marked.xdw";
  const std::string unmarked = docs / "unmarked.xdw";
  const std::string missing = docs / "missing.xdw";
  ASSERT_TRUE(WriteWholeFile(marked, DocumentText(kMarked)));
  ASSERT_TRUE(WriteWholeFile(unmarked, DocumentText({{0, true}, {0, false}})));
  // No profile yet: that is said first, and the markers stay.
  std::vector<std::string> shown = Run(CommandTitle, {missing, unmarked, marked});
  ASSERT_GE(shown.size(), 3u) << ::testing::PrintToString(shown);
  EXPECT_EQ(shown.front(),
            std::string("LimeSifter: Error: failed to get mydata for ") +
                CommandTitle);
  EXPECT_EQ(shown[1], "LimeSifter: 指定されたファイルが見つかりません。");
  EXPECT_EQ(shown.back(), "LimeSifter: Done.");
  EXPECT_FALSE(ReadWholeFile(Output(unmarked)).has_value());
  std::optional<std::vector<PageSeen>> pages = ReadPages(Output(marked));
  ASSERT_TRUE(pages.has_value());
  EXPECT_EQ(*pages, kMarkedPages);
}

TEST_F(ModuleRunTest, AnExistingResultIsNotOverwritten) {
  const std::string source = docs / "marked.xdw";
  ASSERT_TRUE(WriteWholeFile(source, DocumentText(kMarked)));
  ASSERT_TRUE(WriteWholeFile(Output(source), "kept"));
  SetStyle(CommandTitle, 0);
  std::vector<std::string> shown = Run(CommandTitle, {source});
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "LimeSifter: Done.");
  EXPECT_GE(shown.size(), 2u) << "the existing file is reported";
  EXPECT_EQ(ReadWholeFile(Output(source)), std::string("kept"));
}

TEST_F(ModuleRunTest, AFailingLibraryCallLeavesNoTemporaryFile) {
  // The second insertion fails: pages after the first marked one travel
  // through a temporary document in TMP, which must go again.
  SetEnv("LIMESIFTER_STANDIN_FAULTS", "DwInsertDocument:1:0x80004005");
  const std::string source = docs / "marked.xdw";
  ASSERT_TRUE(WriteWholeFile(source, DocumentText(kMarked)));
  SetStyle(CommandTitle, 0);
  std::vector<std::string> shown = Run(CommandTitle, {source});
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown.back(), "LimeSifter: Done.");
  EXPECT_NE(shown[0].find("failed to insert document"), std::string::npos)
      << shown[0];
  // TearDown checks that TMP is empty and every document was closed.
}

}  // namespace
}  // namespace limesifter::testing
