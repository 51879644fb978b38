// Out of memory at every allocation inside the exports: for each export and
// N = 1, 2, ... the N-th allocation from the call's start fails, until a run
// makes fewer than N. Whatever allocation fails, nothing leaves the export
// but its answer, which is the design's answer for a failure; every document,
// registry key, exclusive section and temporary area is released; and what
// the stores hold is either as before or what a finished call leaves.
#include <gtest/gtest.h>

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
#include "tests/oom/failing_allocator.h"
#include "tests/oom/oom_doubles.h"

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

// Everything an export sees, made afresh for each run.
struct World {
  standin::MemoryDocumentFiles files;
  standin::StandinDocumentLibrary library{files};
  OpenDocumentCounter documents{library};
  OomRegistry registry;
  OomMessages ui;
  OomFileSystem file_system{files};
  OomDialogs dialogs;
  OomModule module;
  Platform platform{documents, registry, ui, file_system, dialogs, module};

  World() {
    files.AddFolder("C:\\docs");
    files.AddFolder("C:\\Temp");
    g_platform = &platform;
  }
  ~World() { g_platform = nullptr; }
};

// Nothing of the call's is still held.
void ExpectReleased(const World& world, std::uint64_t n) {
  EXPECT_EQ(world.documents.OpenDocuments(), 0u) << "allocation " << n;
  EXPECT_EQ(world.library.OpenDocumentCount(), 0u) << "allocation " << n;
  EXPECT_EQ(world.registry.OpenKeys(), 0u) << "allocation " << n;
  EXPECT_EQ(world.registry.ExclusiveDepth(), 0) << "allocation " << n;
  EXPECT_EQ(world.file_system.OpenAreas(), 0) << "allocation " << n;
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
    world.files.Put(kSource, source);
    if (style) world.registry.Put(ProfileKeyPath(CommandTitle), *style);
    const char* paths[] = {kSource};
    const PluginCommandArgs args{0, CommandTitle, 0, 1, paths};
    std::int32_t answer = 0;
    const bool failing =
        CallFailing(n, [&] { answer = PLG_ExecuteCommand(&args); });
    EXPECT_EQ(answer, 1) << "allocation " << n;
    ExpectReleased(world, n);
    EXPECT_EQ(world.files.Get(kSource), source) << "allocation " << n;
    for (const std::string& path : world.files.Paths()) {
      EXPECT_TRUE(path == kSource || path == kOutput)
          << path << " left at allocation " << n;
    }
    // The output is absent or holds the marked pages' first ones, in order.
    std::optional<Sketch> output;
    if (world.files.Get(kOutput)) {
      output = standin::ReadSketch(world.files, kOutput);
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
      if (c.before) world.registry.Put(key, *c.before);
      world.dialogs.outcome = c.dialog;
      std::int32_t answer = 0;
      const bool failing =
          CallFailing(n, [&] { answer = PLG_SetProfile(c.name); });
      EXPECT_EQ(answer, 1) << c.name << " allocation " << n;
      ExpectReleased(world, n);
      const std::optional<std::uint32_t> now = world.registry.Style(key);
      EXPECT_TRUE(now == c.before || now == c.stored)
          << c.name << " allocation " << n;
      if (!failing) {
        EXPECT_EQ(now, c.stored) << c.name;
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
    world.registry.Put(ProfileKeyPath("LimeSifter00"), 0u);
    world.registry.Put(ProfileKeyPath("LimeSifter01"), 1u);
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    std::int32_t answer = -1;
    const bool failing =
        CallFailing(n, [&] { answer = PLG_GetNewClone(buffer, 0); });
    ExpectReleased(world, n);
    EXPECT_EQ(world.registry.Style(ProfileKeyPath("LimeSifter00")), 0u);
    EXPECT_EQ(world.registry.Style(ProfileKeyPath("LimeSifter01")), 1u);
    if (answer == 1) {
      EXPECT_STREQ(buffer, "LimeSifter02") << "allocation " << n;
      EXPECT_EQ(world.registry.Style(ProfileKeyPath(buffer)), 1u)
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
    world.registry.Put(key, 1u);
    std::int32_t answer = 0;
    const bool failing =
        CallFailing(n, [&] { answer = PLG_ReleaseClone("LimeSifter01"); });
    EXPECT_EQ(answer, 1) << "allocation " << n;
    ExpectReleased(world, n);
    // Gone, or still whole.
    EXPECT_TRUE(!world.registry.HasKey(key) || world.registry.Style(key) == 1u)
        << "allocation " << n;
    if (!failing) {
      EXPECT_FALSE(world.registry.HasKey(key));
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
    EXPECT_TRUE(standard == OomModule::StandardIcon() || standard == nullptr);
    EXPECT_TRUE(small == OomModule::SmallIcon() || small == nullptr);
    if (!failing) {
      EXPECT_EQ(standard, OomModule::StandardIcon());
      EXPECT_EQ(small, OomModule::SmallIcon());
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

}  // namespace
}  // namespace testing
}  // namespace limesifter
