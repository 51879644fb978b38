// What the stand-in library leaves when it is unloaded with a document still
// open: nothing. The library is loaded and unloaded by a probe of its own
// (standin_unload_probe.cpp), under valgrind where there is one (in a
// sanitizer build, under LeakSanitizer instead).
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/standin/standin_test_support.h"

namespace limesifter::standin::testing {
namespace {

// Under a sanitizer the probe has a leak checker of its own, which valgrind
// cannot run beside.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string Valgrind() {
  for (const char* folder : {"/usr/bin", "/usr/local/bin"}) {
    std::string path = std::string(folder) + "/valgrind";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

TEST(StandinUnloadTest, TheDocumentsLeftOpenAreReportedAndFreed) {
  ScratchFolder dir;
  const std::string document =
      WriteDocument(dir, "open.xdw", Sketch{{"one", {}}});
  const std::string trace = dir.File("trace.log");
  const std::vector<std::string> probe = {LIMESIFTER_STANDIN_UNLOAD_PROBE,
                                          LIMESIFTER_XDWAPI, document, trace};
  ProbeRun run = RunProgram(probe, {{"LIMESIFTER_STANDIN_TRACE", trace}});
  ASSERT_EQ(run.status, 0) << run.errors;
  // Reported when the library went, before dlclose returned.
  std::optional<std::string> lines = ReadWholeFile(trace);
  ASSERT_TRUE(lines.has_value());
  const std::string opened = "DwOpenDocument path=\"" + document +
                             "\" access=0 -> 0x00000000 doc=1\n";
  EXPECT_EQ(*lines, opened + "open-at-exit doc=1 path=\"" + document +
                        "\"\nunloaded\n");

  if (kSanitized) return;  // the probe's own leak check passed
  const std::string valgrind = Valgrind();
  if (valgrind.empty()) GTEST_SKIP() << "valgrind is not installed";
  std::vector<std::string> checked = {valgrind, "--quiet", "--leak-check=full",
                                      "--errors-for-leak-kinds=definite",
                                      "--error-exitcode=1"};
  checked.insert(checked.end(), probe.begin(), probe.begin() + 3);
  run = RunProgram(checked);
  EXPECT_EQ(run.status, 0) << run.errors;
}

}  // namespace
}  // namespace limesifter::standin::testing
