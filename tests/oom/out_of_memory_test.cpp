// Out of memory at every allocation inside the exports: for each export and
// N = 1, 2, ... the N-th allocation from the call's start fails, until a run
// makes fewer than N. Whatever allocation fails, nothing leaves the export
// but its answer, which is the design's answer for a failure; every document,
// registry key, exclusive section and temporary area is released; and what
// the stores hold is either as before or what a finished call leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>

#include "core/command_identity.h"
#include "core/ports/platform.h"
#include "standin/standin_library.h"
#include "standin/standin_sketch.h"
#include "plugin/exports.h"
#include "profile/my_data.h"
#include "tests/fakes/fake_document_files.h"
#include "tests/fakes/fake_file_system.h"
#include "tests/fakes/fake_module_resources.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/recording_ui.h"
#include "tests/fakes/scripted_dialogs.h"
#include "tests/oom/failing_allocator.h"
#include "tests/oom/open_document_counter.h"
#include "tests/oom/paused_fakes.h"

namespace limesifter {
namespace testing {
namespace {
Platform* g_platform = nullptr;
}  // namespace
}  // namespace testing

// What module start-up provides in the module: here, the test's world.
Platform& CurrentPlatform() { return *testing::g_platform; }

namespace testing {
namespace {

using standin::LimeNote;
using standin::Note;
using standin::Sketch;

constexpr char kSource[] = "C:\\docs\\a.xdw";
constexpr char kOutput[] = "C:\\docs\\a-抽出.xdw";
constexpr std::uint64_t kMostAllocations = 200000;  // a run that never ends

// Everything an export sees, made afresh for each run: the shared fakes,
// reached through their paused wrappers, and the stand-in library over the
// fake's files, whose own allocations fail in turn with the plug-in's.
struct World {
  FakeFileSystem files;
  FakeDocumentFiles document_files{files};
  PausedDocumentFiles paused_document_files{document_files};
  standin::StandinDocumentLibrary library{paused_document_files};
  OpenDocumentCounter documents{library};
  MemoryRegistry registry;
  RecordingUi ui;
  ScriptedDialogs dialogs;
  // Unwrapped: it allocates nothing for an icon, and what its base, the
  // core's module identity, allocates is the plug-in's.
  FakeModuleResources module;
  PausedRegistry paused_registry{registry};
  PausedMessageBoxes paused_ui{ui};
  PausedFileSystem paused_files{files};
  PausedDialogs paused_dialogs{dialogs};
  Platform platform{documents,    paused_registry, paused_ui,
                    paused_files, paused_dialogs,  module};

  World() {
    files.environment["TMP"] = "C:\\Temp";
    g_platform = &platform;
  }
  ~World() { g_platform = nullptr; }
};

// A profile's value as the plug-in stores it; none for none.
std::optional<StoredValue> Style(std::optional<std::uint32_t> style) {
  if (!style) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<std::uint8_t>(*style >> shift));
  }
  return StoredValue{REG_TYPE_DWORD, bytes};
}
void PutStyle(MemoryRegistry& registry, const std::string& key,
              std::uint32_t style) {
  registry.PutValue(key, "style", REG_TYPE_DWORD, Style(style)->data);
}
std::optional<StoredValue> StyleOf(const MemoryRegistry& registry,
                                   const std::string& key) {
  return registry.GetValue(key, "style");
}

// The file's bytes; none when there is no such file.
std::optional<std::string> FileAt(const World& world, const std::string& path) {
  auto found = world.files.files.find(path);
  if (found == world.files.files.end()) return std::nullopt;
  return found->second;
}

// Nothing of the call's is still held.
void ExpectReleased(const World& world, std::uint64_t n) {
  EXPECT_EQ(world.documents.OpenDocuments(), 0u) << "allocation " << n;
  EXPECT_EQ(world.library.OpenDocumentCount(), 0u) << "allocation " << n;
  EXPECT_EQ(world.registry.OpenKeyCount(), 0u) << "allocation " << n;
  EXPECT_EQ(world.registry.ExclusiveDepth(), 0) << "allocation " << n;
  EXPECT_EQ(world.files.open_temp_areas, 0) << "allocation " << n;
}

// Calls `call` with the n-th allocation failing; false when the call made
// fewer allocations. An exception that leaves the export fails the test.
bool CallFailing(std::uint64_t n, const std::function<void()>& call) {
  bool escaped = false;
  oom::FailAllocation(n);
  try {
    call();
  } catch (...) {
    escaped = true;
  }
  oom::Disarm();
  EXPECT_FALSE(escaped) << "an exception left the export at allocation " << n;
  return oom::FailureReached();
}

// Runs `run(n, failed)` for n = 1, 2, ... until one completes without
// reaching its n (its `failed` is then false); answers how many allocations
// were failed in turn.
std::uint64_t FailEachAllocation(
    const std::function<bool(std::uint64_t n)>& run) {
  std::uint64_t n = 1;
  while (run(n)) {
    if (++n > kMostAllocations) {
      ADD_FAILURE() << "more than " << kMostAllocations << " allocations";
      break;
    }
  }
  return n - 1;
}

void Report(const char* what, std::uint64_t failed) {
  std::cout << what << ": " << failed << " allocations failed in turn\n";
}

// Page contents of a sketch, and the same without the markers' labels.
std::vector<std::string> Contents(const Sketch& pages) {
  std::vector<std::string> contents;
  for (const standin::SketchPage& page : pages) {
    contents.push_back(page.ContentText());
  }
  return contents;
}

// Three pages, the first and the third marked: the third travels through a
// temporary document.
const Sketch& SourcePages() {
  static const Sketch pages = {
      {"p1", {LimeNote("m1"), Note(0x0080FFFF, "yellow")}},
      {"p2", {Note(0x0080FFFF, "yellow")}},
      {"p3", {LimeNote("m3a"), LimeNote("m3b")}},
  };
  return pages;
}

int Markers(const Sketch& pages) {
  int count = 0;
  for (const standin::SketchPage& page : pages) {
    for (const standin::SketchAnnotation& a : page.annotations) {
      count += standin::IsLimeMarker(a) ? 1 : 0;
    }
  }
  return count;
}

void ExpectExecuteSurvives(std::optional<std::uint32_t> style) {
  const std::string source = standin::SketchText(SourcePages());
  const std::vector<std::string> expected = {"p1", "p3"};
  const std::uint64_t failed = FailEachAllocation([&](std::uint64_t n) {
    World world;
    world.files.files[kSource] = source;
    if (style) PutStyle(world.registry, ProfileKeyPath(CommandTitle), *style);
    const char* paths[] = {kSource};
    const PluginCommandArgs args{0, CommandTitle, 0, 1, paths};
    std::int32_t answer = 0;
    const bool failing =
        CallFailing(n, [&] { answer = PLG_ExecuteCommand(&args); });
    EXPECT_EQ(answer, 1) << "allocation " << n;
    ExpectReleased(world, n);
    EXPECT_EQ(FileAt(world, kSource), source) << "allocation " << n;
    for (const auto& [path, bytes] : world.files.files) {
      EXPECT_TRUE(path == kSource || path == kOutput)
          << path << " left at allocation " << n;
    }
    // The output is absent or holds the marked pages' first ones, in order.
    std::optional<Sketch> output;
    if (const std::optional<std::string> written = FileAt(world, kOutput)) {
      output = standin::ReadSketch(*written);
      EXPECT_TRUE(output.has_value()) << "no document at allocation " << n;
    }
    const std::vector<std::string> got =
        output ? Contents(*output) : std::vector<std::string>{};
    EXPECT_LE(got.size(), expected.size()) << "allocation " << n;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()))
        << "allocation " << n;
    if (!failing) {
      // The run that nothing disturbed did all of it.
      EXPECT_EQ(got, expected);
      EXPECT_EQ(Markers(*output), style == 1u ? 0 : 3);
      EXPECT_FALSE(world.ui.texts.empty());
      if (!world.ui.texts.empty()) {
        EXPECT_EQ(world.ui.texts.back(), "Done.");
      }
    }
    return failing;
  });
  Report(style ? "PLG_ExecuteCommand with a profile"
               : "PLG_ExecuteCommand without a profile",
         failed);
  EXPECT_GT(failed, 0u);
}

TEST(OutOfMemory, ExecuteCommandWithoutProfile) {
  ExpectExecuteSurvives(std::nullopt);
}

TEST(OutOfMemory, ExecuteCommandRemovingMarkers) {
  ExpectExecuteSurvives(STYLE_OMIT_MARKERS);
}

// The options dialog confirmed with the box checked, over a profile of 0, or
// cancelled without one: the profile is as before or what the call stores.
TEST(OutOfMemory, SetProfile) {
  struct Case {
    const char* name;
    std::optional<std::uint32_t> before;
    DialogOutcome dialog;
    std::uint32_t stored;
  };
  const Case cases[] = {
      {"LimeSifter03", 0u, {kDialogOk, true}, 1u},
      {"LimeSifter04", std::nullopt, {kDialogCancel, true}, 0u},
  };
  for (const Case& c : cases) {
    const std::string key = ProfileKeyPath(c.name);
    const std::uint64_t failed = FailEachAllocation([&](std::uint64_t n) {
      World world;
      if (c.before) PutStyle(world.registry, key, *c.before);
      world.dialogs.Answer(c.dialog);
      std::int32_t answer = 0;
      const bool failing =
          CallFailing(n, [&] { answer = PLG_SetProfile(c.name); });
      EXPECT_EQ(answer, 1) << c.name << " allocation " << n;
      ExpectReleased(world, n);
      const std::optional<StoredValue> now = StyleOf(world.registry, key);
      EXPECT_TRUE(now == Style(c.before) || now == Style(c.stored))
          << c.name << " allocation " << n;
      if (!failing) {
        EXPECT_EQ(now, Style(c.stored)) << c.name;
      }
      return failing;
    });
    Report("PLG_SetProfile", failed);
    EXPECT_GT(failed, 0u) << c.name;
  }
}

// Clones 00 (style 0) and 01 (style 1) exist: a new clone is LimeSifter02
// with style 1 and its profile exists, or there is none and the buffer is as
// it was.
TEST(OutOfMemory, GetNewClone) {
  const std::uint64_t failed = FailEachAllocation([&](std::uint64_t n) {
    World world;
    PutStyle(world.registry, ProfileKeyPath("LimeSifter00"), 0u);
    PutStyle(world.registry, ProfileKeyPath("LimeSifter01"), 1u);
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    std::int32_t answer = -1;
    const bool failing =
        CallFailing(n, [&] { answer = PLG_GetNewClone(buffer, 0); });
    ExpectReleased(world, n);
    EXPECT_EQ(StyleOf(world.registry, ProfileKeyPath("LimeSifter00")),
              Style(0u));
    EXPECT_EQ(StyleOf(world.registry, ProfileKeyPath("LimeSifter01")),
              Style(1u));
    if (answer == 1) {
      EXPECT_STREQ(buffer, "LimeSifter02") << "allocation " << n;
      EXPECT_EQ(StyleOf(world.registry, ProfileKeyPath(buffer)), Style(1u))
          << "the clone named has no profile, allocation " << n;
    } else {
      EXPECT_EQ(answer, 0) << "allocation " << n;
      EXPECT_TRUE(std::all_of(buffer, buffer + sizeof buffer,
                              [](char c) { return c == '#'; }))
          << "buffer written without a clone, allocation " << n;
    }
    if (!failing) {
      EXPECT_EQ(answer, 1);
    }
    return failing;
  });
  Report("PLG_GetNewClone", failed);
  EXPECT_GT(failed, 0u);
}

TEST(OutOfMemory, ReleaseClone) {
  const std::string key = ProfileKeyPath("LimeSifter01");
  const std::uint64_t failed = FailEachAllocation([&](std::uint64_t n) {
    World world;
    PutStyle(world.registry, key, 1u);
    std::int32_t answer = 0;
    const bool failing =
        CallFailing(n, [&] { answer = PLG_ReleaseClone("LimeSifter01"); });
    EXPECT_EQ(answer, 1) << "allocation " << n;
    ExpectReleased(world, n);
    // Gone, or still whole.
    EXPECT_TRUE(!world.registry.KeyExists(key) ||
                StyleOf(world.registry, key) == Style(1u))
        << "allocation " << n;
    if (!failing) {
      EXPECT_FALSE(world.registry.KeyExists(key));
    }
    return failing;
  });
  Report("PLG_ReleaseClone", failed);
  EXPECT_GT(failed, 0u);
}

// The host's questions allocate little or nothing; the answer is the same
// whatever fails.
TEST(OutOfMemory, EnumerateCommandsAndIcon) {
  const std::uint64_t enumerated = FailEachAllocation([&](std::uint64_t n) {
    World world;
    char buffer[25];
    std::int32_t length = 0;
    std::int32_t answer = -1;
    const bool failing = CallFailing(n, [&] {
      answer = PLG_EnumerateCommands(buffer, sizeof buffer, &length);
    });
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(length, 14);
    EXPECT_STREQ(buffer, CommandTitle);
    return failing;
  });
  Report("PLG_EnumerateCommands", enumerated);

  const std::uint64_t icons = FailEachAllocation([&](std::uint64_t n) {
    World world;
    void* standard = nullptr;
    void* small = nullptr;
    const bool failing = CallFailing(n, [&] {
      standard = PLG_GetCommandIcon("LimeSifter05", 1);
      small = PLG_GetCommandIcon("LimeSifter05", 0);
    });
    EXPECT_TRUE(standard == FakeModuleResources::StandardIcon() ||
                standard == nullptr);
    EXPECT_TRUE(small == FakeModuleResources::SmallIcon() || small == nullptr);
    if (!failing) {
      EXPECT_EQ(standard, FakeModuleResources::StandardIcon());
      EXPECT_EQ(small, FakeModuleResources::SmallIcon());
    }
    return failing;
  });
  Report("PLG_GetCommandIcon", icons);
}

// The allocator itself: the chosen allocation fails, as new and as malloc,
// and the others go through.
TEST(FailingAllocator, FailsTheChosenAllocationOnly) {
  oom::FailAllocation(2);
  std::string* first = new (std::nothrow) std::string;
  std::string* second = new (std::nothrow) std::string;
  void* third = std::malloc(8);
  oom::Disarm();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(third, nullptr);
  EXPECT_TRUE(oom::FailureReached());
  EXPECT_EQ(oom::AllocationsCounted(), 3u);
  delete first;
  std::free(third);

  oom::FailAllocation(1);
  void* refused = std::malloc(8);
  oom::Disarm();
  EXPECT_EQ(refused, nullptr);
  EXPECT_THROW(
      {
        oom::FailAllocation(1);
        try {
          std::string text(100, 'x');
        } catch (...) {
          oom::Disarm();
          throw;
        }
        oom::Disarm();
      },
      std::bad_alloc);
}

// While paused, allocations go through uncounted, also after a nested pause
// has ended; the first one after the pause is the first counted, and fails.
TEST(FailingAllocator, PausedAllocationsNeitherCountNorFail) {
  oom::FailAllocation(1);
  void* paused_malloc = nullptr;
  std::string* paused_new = nullptr;
  {
    oom::Paused paused;
    { oom::Paused nested; }
    paused_malloc = std::malloc(8);
    paused_new = new (std::nothrow) std::string;
  }
  void* counted = std::malloc(8);
  oom::Disarm();
  EXPECT_NE(paused_malloc, nullptr);
  EXPECT_NE(paused_new, nullptr);
  EXPECT_EQ(counted, nullptr);
  EXPECT_EQ(oom::AllocationsCounted(), 1u);
  std::free(paused_malloc);
  delete paused_new;
}

}  // namespace
}  // namespace testing
}  // namespace limesifter
