// The module loaded and freed again and again, as a host that loads plug-ins
// only while it uses them does: nothing may stay behind, neither a TLS slot,
// nor a handle, nor a thread, nor memory beyond what loading and freeing the
// module's control (CtrlSifter.dll, tests/win32/control_module.cpp) as often
// leaves, and the heap's own noise. Each load also loads xdwapi.dll beside
// it, and frees it with it.
//
// A run's message box costs Wine some 30 ms to make and answer, which over
// all cycles would be most of the Windows suite's time; so between the
// cycles that show real boxes the module's own import of MessageBoxA leads
// to a recorder. The module's side of it, the call, is the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/command_identity.h"
#include "core/ports/document_library.h"
#include "platform/win32/win32_registry.h"
#include "plugin/plugin_command_args.h"
#include "profile/my_data.h"
#include "tests/support/win32_message_boxes.h"
#include "tests/support/win32_scratch_folder.h"
#include "tests/support/win32_whole_file.h"
#include "tests/win32/module_under_test.h"
#include "tests/win32/process_census.h"
#include "tests/win32/replaced_import.h"

namespace limesifter::testing {
namespace {

using ExecuteFunction = std::int32_t(__stdcall*)(const PluginCommandArgs*);
using EnumerateFunction = std::int32_t(__stdcall*)(char*, std::int32_t,
                                                   std::int32_t*);

constexpr int kCycles = 2000;
// Cycles before the first look: what the process makes once for good (the
// C runtime's data of this thread, the dialog class, Wine's own lazily
// loaded parts) is made by then.
constexpr int kWarmUp = 20;
// After the warm-up, every this many cycles, and the last one, show real
// boxes.
constexpr int kRealBoxEvery = 100;

std::string ControlPath() { return BuildFolder() + "\\CtrlSifter.dll"; }

// What the module's MessageBoxA calls of a cycle without real boxes asked
// for, as "caption: text".
std::vector<std::string> g_recorded_boxes;

int WINAPI RecordMessageBox(HWND, LPCSTR text, LPCSTR caption, UINT) {
  g_recorded_boxes.push_back(std::string(caption) + ": " + text);
  return IDOK;
}

class ModuleUnloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(docs.path().empty());
    ASSERT_FALSE(tmp.path().empty());
    ASSERT_EQ(_putenv(("TMP=" + tmp.path()).c_str()), 0);
    ASSERT_EQ(_putenv("LIMESIFTER_STANDIN_TRACE="), 0);
    ASSERT_EQ(_putenv("LIMESIFTER_STANDIN_FAULTS="), 0);
    win32::Win32Registry registry;
    MyData data(registry);
    data.style = 0;
    ASSERT_TRUE(data.WriteStyle(CommandTitle));
    // One page, marked: the run writes the output and says "Done.".
    ASSERT_TRUE(WriteWholeFile(
        source, R"({"standin-document": 1, "pages": [{"content": "p",)"
                R"( "annotations": [{"type": 32794, "attributes":)"
                R"( {"%FillColor": )" +
                    std::to_string(LIME_FILL_COLOR) + "}}]}]}\n"));
  }
  void TearDown() override {
    win32::Win32Registry registry;
    MyData(registry).DeleteProfile(CommandTitle);
  }

  // One load and unload; with `run`, the command enumerated and run over
  // the document in between, as a host does, its boxes real ones or
  // recorded. Failures are added.
  void Cycle(bool run, bool real_boxes = true) {
    LoadedModule module;
    ASSERT_NE(module.get(), nullptr) << ModulePath();
    if (!run) return;
    auto enumerate = module.Find<EnumerateFunction>("_PLG_EnumerateCommands@12");
    auto execute = module.Find<ExecuteFunction>("_PLG_ExecuteCommand@4");
    ASSERT_NE(enumerate, nullptr);
    ASSERT_NE(execute, nullptr);
    char name[64] = {};
    std::int32_t length = 0;
    ASSERT_EQ(enumerate(name, sizeof name - 1, &length), 1);
    const char* paths[] = {source.c_str()};
    PluginCommandArgs args{};
    args.commandName = name;
    args.fileCount = 1;
    args.filePaths = paths;
    const std::vector<std::string> done{"LimeSifter: Done."};
    if (real_boxes) {
      MessageBoxLog boxes(module.get());
      ASSERT_TRUE(boxes.Hooked());
      EXPECT_EQ(execute(&args), 1);
      ASSERT_EQ(boxes.Lines(), done);
    } else {
      g_recorded_boxes.clear();
      ReplacedImport recorder(module.get(), "user32.dll", "MessageBoxA",
                              reinterpret_cast<const void*>(&RecordMessageBox));
      ASSERT_TRUE(recorder.Replaced());
      EXPECT_EQ(execute(&args), 1);
      ASSERT_EQ(g_recorded_boxes, done);
    }
    ASSERT_TRUE(::DeleteFileA(output.c_str())) << "no output written";
  }

  // kCycles loads and unloads after a warm-up, each one a Cycle(run), then
  // as many of the control.
  void CheckNothingStays(const char* name, bool run) {
    ExpectSameImports(ModulePath(), ControlPath());
    if (HasFailure()) return;
    const CensusCount module = CountCycles(kWarmUp, kCycles, [&](int n) {
      Cycle(run, n == 0 || n % kRealBoxEvery == 0 || n == kCycles);
    });
    const CensusCount control =
        CountCycles(kWarmUp, kCycles, [](int) { CycleControl(ControlPath()); });
    std::printf(
        "%s, %d cycles: %s\n", name, module.cycles,
        CompareWithControl("LimeSifter.dll", module, "CtrlSifter.dll", control)
            .c_str());
    ExpectNothingKeptBeyondControl(kCycles, module, control);
  }

  ScratchFolder docs;
  ScratchFolder tmp;
  const std::string source = docs / "small.xdw";
  const std::string output = docs / "small-抽出.xdw";
};

TEST_F(ModuleUnloadTest, LoadAndFreeLeaveNothingBehind) {
  CheckNothingStays("load and free", false);
}

TEST_F(ModuleUnloadTest, LoadRunAndFreeLeaveNothingBehind) {
  CheckNothingStays("load, enumerate, run and free", true);
}

}  // namespace
}  // namespace limesifter::testing
