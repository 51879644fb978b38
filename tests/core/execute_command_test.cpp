/*
 * Runs whole commands against the fixture's doubles and judges them by the messages shown and the
 * files left. A test stores a style in the registry under the command's name, puts source
 * documents in the fake file system, then calls Run, which packs the arguments for ExecuteCommand.
 * The style has to be written before Run; otherwise the profile error comes first among the
 * messages.
 */
#include "plugin/execute_command.h"

#include <gtest/gtest.h>

#include "extraction/report_document_error.h"
#include "core/command_identity.h"
#include "profile/my_data.h"
#include "tests/core/core_fixture.h"

namespace limesifter::testing {
namespace {

class ExecuteCommandTest : public CoreTest {
 protected:
  void SetStyle(const char* command, std::uint32_t style) {
    MyData data(registry);
    data.style = style;
    ASSERT_TRUE(data.WriteStyle(command));
  }

  // The count is passed apart from the list so that a test can give zero or a negative number with
  // no paths behind it.
  void Run(const char* command, std::vector<const char*> paths,
           std::int32_t count) {
    PluginCommandArgs args{0, command, 0, count, paths.data()};
    ExecuteCommand(platform, args);
  }
  void Run(const char* command, std::vector<const char*> paths) {
    Run(command, paths, static_cast<std::int32_t>(paths.size()));
  }
};

TEST_F(ExecuteCommandTest, HandlesEveryFileThenSaysDone) {
  SetStyle(CommandTitle, 0);
  Put("C:\\docs\\a.xdw", Document(3, {2}));
  Put("C:\\docs\\b.xdw", Document(2, {1, 2}));

  Run(CommandTitle, {"C:\\docs\\a.xdw", "C:\\docs\\b.xdw"});

  EXPECT_EQ(ui.texts, (std::vector<std::string>{"Done."}));
  EXPECT_EQ(Contents(Read("C:\\docs\\a-抽出.xdw")),
            (std::vector<std::string>{"p2"}));
  EXPECT_EQ(Contents(Read("C:\\docs\\b-抽出.xdw")),
            (std::vector<std::string>{"p1", "p2"}));
}

TEST_F(ExecuteCommandTest, TheSecondFileFailingDoesNotStopTheThird) {
  SetStyle(CommandTitle, 0);
  Put("C:\\docs\\one.xdw", Document(1, {1}));
  Put("C:\\docs\\three.xdw", Document(1, {1}));

  Run(CommandTitle,
      {"C:\\docs\\one.xdw", "C:\\docs\\two.xdw", "C:\\docs\\three.xdw"});

  // The second path was never put, so its open fails and gives the first two messages; "Done."
  // still comes once, after the third file.
  EXPECT_EQ(ui.texts,
            (std::vector<std::string>{
                DocumentErrorText(kDwFileNotFound),
                "Unexpected error: 選択された文書を開けませんでした。",
                "Done."}));
  EXPECT_TRUE(HasFile("C:\\docs\\one-抽出.xdw"));
  EXPECT_FALSE(HasFile("C:\\docs\\two-抽出.xdw"));
  EXPECT_TRUE(HasFile("C:\\docs\\three-抽出.xdw"));
}

TEST_F(ExecuteCommandTest, AMissingProfileIsReportedAndMarkersStay) {
  Put("C:\\docs\\a.xdw", Document(2, {1}));

  Run("LimeSifter03", {"C:\\docs\\a.xdw"});

  EXPECT_EQ(ui.texts, (std::vector<std::string>{
                          "Error: failed to get mydata for LimeSifter03",
                          "Done."}));
  // Without a profile the extraction still runs, and the copied page keeps its note as it does
  // with style 0.
  EXPECT_EQ(TopLevelLimeNotes(Read("C:\\docs\\a-抽出.xdw")), 1);
}

TEST_F(ExecuteCommandTest, TheStyleIsReadOnceAndServesEveryFile) {
  SetStyle("LimeSifter01", STYLE_OMIT_MARKERS);
  Put("C:\\docs\\a.xdw", Document(2, {1}));
  Put("C:\\docs\\b.xdw", Document(2, {2}));

  Run("LimeSifter01", {"C:\\docs\\a.xdw", "C:\\docs\\b.xdw"});

  EXPECT_EQ(TopLevelLimeNotes(Read("C:\\docs\\a-抽出.xdw")), 0);
  EXPECT_EQ(TopLevelLimeNotes(Read("C:\\docs\\b-抽出.xdw")), 0);
}

TEST_F(ExecuteCommandTest, NoFilesMeansNoDoneButTheProfileIsStillRead) {
  // The profile error shows that the lookup happens even with nothing to handle, and a negative
  // count acts like zero.
  for (std::int32_t count : {0, -3}) {
    ui.texts.clear();
    Run("LimeSifter05", {}, count);
    EXPECT_EQ(ui.texts, (std::vector<std::string>{
                            "Error: failed to get mydata for LimeSifter05"}))
        << count;
  }
  // Once the profile exists, the same empty run has nothing at all to say.
  SetStyle("LimeSifter05", 1);
  ui.texts.clear();
  Run("LimeSifter05", {}, 0);
  EXPECT_TRUE(ui.texts.empty());
}

TEST_F(ExecuteCommandTest, TheOutputIsNamedAfterTheSourcesBaseName) {
  SetStyle(CommandTitle, 0);
  // The second byte of "ソ" in code page 932 is 0x5C, the backslash, so a bytewise search for
  // separators would split inside the folder's name.
  files.directories.insert("C:\\ソフト\\");
  Put("C:\\ソフト\\報告.b.doc", Document(1, {1}));
  Put("C:\\docs\\.xdw", Document(1, {1}));

  Run(CommandTitle, {"C:\\ソフト\\報告.b.doc", "C:\\docs\\.xdw"});

  // Only the last extension goes: "報告.b.doc" keeps "報告.b" and the output ends in .xdw. For ".xdw"
  // the base name is empty, leaving the suffix alone.
  EXPECT_TRUE(HasFile("C:\\ソフト\\報告.b-抽出.xdw"));
  EXPECT_TRUE(HasFile("C:\\docs\\-抽出.xdw"));
}

// A folder part far over 255 bytes, with trail bytes 0x5C ("表") around
// where a 255-byte cut would fall, and a long base name: the output goes
// beside the source under the whole base name.
TEST_F(ExecuteCommandTest, ALongPathKeepsItsWholeFolderAndBaseName) {
  SetStyle(CommandTitle, 0);
  std::string folder = "C:\\";
  // Three bytes of "C:\" and 126 characters of two bytes make 255, so a cut there would end on a
  // trail byte that looks like a separator.
  for (int i = 0; i < 126; ++i) folder += "表";
  folder += "\\" + std::string(120, 'd') + "\\";
  const std::string base(200, 'b');
  files.directories.insert(folder);
  Put(folder + base + ".xdw", Document(3, {1, 3}));
  const std::string source = folder + base + ".xdw";

  Run(CommandTitle, {source.c_str()});

  EXPECT_EQ(ui.texts, (std::vector<std::string>{"Done."}));
  const std::string output = folder + base + "-抽出.xdw";
  ASSERT_TRUE(HasFile(output));
  EXPECT_EQ(Contents(Read(output)), (std::vector<std::string>{"p1", "p3"}));
  // The two are the source and the output; page 3 went through a temporary file, which must be
  // gone by now.
  EXPECT_EQ(files.files.size(), 2u) << "nothing written elsewhere";
}

}  // namespace
}  // namespace limesifter::testing
