// Sources deep in long folder paths, through the native host: the output
// lands beside the source under the source's whole base name, however long
// the folder part is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "core/text/cp932.h"
#include "platform/posix/sqlite_registry.h"
#include "profile/my_data.h"
#include "tests/host/host_run.h"

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;

std::string Repeat(const std::string& text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

struct LongPathCase {
  const char* name;
  std::string folder;  // one folder name (UTF-8, at most 255 bytes)
  int depth;           // how many times it is nested
  std::string base;    // the source's base name
};

void PrintTo(const LongPathCase& c, std::ostream* out) { *out << c.name; }

class LongPathEndToEndTest : public ::testing::TestWithParam<LongPathCase> {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    fs::create_directories(root_ + "/tmp");
    env_ = {{"LIMESIFTER_REGISTRY", root_ + "/registry.sqlite3"},
            {"LIMESIFTER_PLUGIN", BinaryDir() + "/LimeSifter.so"},
            {"TMP", root_ + "/tmp"},
            {"LIMESIFTER_STANDIN_TRACE", root_ + "/trace.log"}};
    // A profile, so that the run's only message is its last.
    posix::SqliteRegistry registry(env_["LIMESIFTER_REGISTRY"]);
    MyData data(registry);
    ASSERT_TRUE(data.WriteStyle(*posix::Utf8ToCp932("ライムシフター")));
  }

  void TearDown() override {
    EXPECT_TRUE(fs::is_empty(root_ + "/tmp"));
    EXPECT_EQ(ReadWholeFile(root_ + "/trace.log").value_or("").find("open-at-exit"),
              std::string::npos);
  }

  HostResult Host(const std::vector<std::string>& args) {
    return RunHost(args, env_, root_);
  }

  ScratchFolder scratch_{"limesifter-long"};
  std::string root_;
  std::map<std::string, std::string> env_;
};

TEST_P(LongPathEndToEndTest, TheOutputLandsBesideTheSource) {
  const LongPathCase& c = GetParam();
  std::string folder = root_ + "/docs";
  for (int i = 0; i < c.depth; ++i) folder += "/" + c.folder;
  const std::string folder_cp932 = *posix::Utf8ToCp932(folder);
  ASSERT_GT(folder_cp932.size(), 255u) << "the folder part must be long";
  ASSERT_LT(folder.size() + c.base.size() + 20, 4096u) << "within PATH_MAX";
  fs::create_directories(folder);
  HostResult sample = Host({"sample", folder});
  ASSERT_EQ(sample.exit_code, 0) << sample.err;
  const std::string source = folder + "/" + c.base + ".xdw";
  fs::rename(folder + "/marked.xdw", source);

  HostResult run = Host({"run", source});

  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{"LimeSifter: Done."}));
  const std::string output = folder + "/" + c.base + "-抽出.xdw";
  // Exactly one output, and that beside the source.
  int outputs = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root_)) {
    if (entry.path().filename().string().find("-抽出") != std::string::npos) {
      ++outputs;
      EXPECT_EQ(entry.path().string(), output) << "written elsewhere";
    }
  }
  EXPECT_EQ(outputs, 1);
  ASSERT_TRUE(fs::exists(output)) << "no output beside the source";
  HostResult show = Host({"show", output});
  EXPECT_NE(show.out.find("3 pages"), std::string::npos) << show.out;
}

// "表" and "ソ" end in the byte 0x5C in code page 932; a 255-byte cut of
// their folders would fall inside a character.
INSTANTIATE_TEST_SUITE_P(
    Folders, LongPathEndToEndTest,
    ::testing::Values(
        LongPathCase{"Over255Bytes", std::string(150, 'e'), 2, "marked"},
        LongPathCase{"Over1024Bytes", std::string(200, 'e'), 6, "marked"},
        LongPathCase{"DoubleByteFolders", Repeat("表ソ", 40), 4, "報告書"},
        LongPathCase{"LongBaseNameToo", std::string(250, 'd'), 3,
                     std::string(200, 'b')}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace limesifter::testing
