// The whole native product: the host loads LimeSifter.so, which reads the
// SQLite registry and works on stand-in documents through xdwapi.so.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/posix/cp932.h"
#include "platform/posix/sqlite_registry.h"
#include "profile/my_data.h"
#include "tests/host/host_run.h"

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;

class HostEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/limesifter-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    docs_ = root_ + "/docs";
    tmp_ = root_ + "/tmp";
    fs::create_directories(tmp_);
    env_ = {{"LIMESIFTER_REGISTRY", root_ + "/registry.sqlite3"},
            {"LIMESIFTER_PLUGIN", BinaryDir() + "/LimeSifter.so"},
            {"TMP", tmp_},
            {"LIMESIFTER_STANDIN_TRACE", root_ + "/trace.log"}};
    HostResult sample = Host({"sample", docs_});
    ASSERT_EQ(sample.exit_code, 0) << sample.err;
  }

  void TearDown() override {
    // No temporary area or document is left in TMP, and the library saw
    // every handle closed.
    EXPECT_TRUE(fs::is_empty(tmp_)) << tmp_;
    EXPECT_EQ(ReadFile(root_ + "/trace.log").find("open-at-exit"),
              std::string::npos);
    fs::remove_all(root_);
  }

  HostResult Host(const std::vector<std::string>& args,
                  std::map<std::string, std::string> extra = {},
                  const std::string& prefix = "") {
    auto env = env_;
    for (auto& [k, v] : extra) env[k] = v;
    return RunHost(args, env, root_, prefix);
  }

  void SetStyle(const std::string& utf8_command, std::uint32_t style) {
    posix::SqliteRegistry registry(env_["LIMESIFTER_REGISTRY"]);
    MyData data(registry);
    data.style = style;
    ASSERT_TRUE(data.WriteStyle(*posix::Utf8ToCp932(utf8_command)));
  }

  std::string Doc(const std::string& name) const { return docs_ + "/" + name; }

  std::string root_, docs_, tmp_;
  std::map<std::string, std::string> env_;
};

TEST_F(HostEndToEndTest, RunsOverTheSamplesAndReportsEachFailure) {
  HostResult run = Host({"run", Doc("marked.xdw"), Doc("unmarked.xdw"),
                         Doc("not-a-document.xdw"), Doc("missing.xdw"),
                         Doc("報告書.xdw")});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.ErrLines(),
            (std::vector<std::string>{
                "LimeSifter: Error: failed to get mydata for ライムシフター",
                "LimeSifter: 指定されたファイルは正しいフォーマットではありません。",
                "LimeSifter: Unexpected error: 選択された文書を開けませんでした。",
                "LimeSifter: 指定されたファイルが見つかりません。",
                "LimeSifter: Unexpected error: 選択された文書を開けませんでした。",
                "LimeSifter: Done."}));
  EXPECT_FALSE(fs::exists(Doc("unmarked-抽出.xdw")));
  EXPECT_FALSE(fs::exists(Doc("not-a-document-抽出.xdw")));

  HostResult show = Host({"show", Doc("marked-抽出.xdw")});
  EXPECT_EQ(show.exit_code, 0);
  EXPECT_NE(show.out.find("3 pages"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Page 2"), std::string::npos);
  EXPECT_NE(show.out.find("Page 5"), std::string::npos);
  EXPECT_NE(show.out.find("Page 9"), std::string::npos);
  EXPECT_NE(show.out.find("[lime marker]"), std::string::npos);
  EXPECT_TRUE(fs::exists(Doc("報告書-抽出.xdw")));
}

TEST_F(HostEndToEndTest, TheProfileDecidesWhetherMarkersGo) {
  SetStyle("ライムシフター", 1);
  HostResult run = Host({"run", Doc("marked.xdw")});
  EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{"LimeSifter: Done."}));
  HostResult show = Host({"show", Doc("marked-抽出.xdw")});
  EXPECT_NE(show.out.find("3 pages"), std::string::npos) << show.out;
  EXPECT_EQ(show.out.find("[lime marker]"), std::string::npos) << show.out;

  // A clone's own profile is read under its own name.
  fs::remove(Doc("marked-抽出.xdw"));
  SetStyle("LimeSifter04", 0);
  run = Host({"run", "--command", "LimeSifter04", Doc("marked.xdw")});
  EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{"LimeSifter: Done."}));
  show = Host({"show", Doc("marked-抽出.xdw")});
  EXPECT_NE(show.out.find("[lime marker]"), std::string::npos) << show.out;
}

TEST_F(HostEndToEndTest, AFailedInsertionKeepsWhatWasCopiedAndNoTempFile) {
  SetStyle("ライムシフター", 1);
  HostResult run = Host({"run", Doc("marked.xdw")},
                        {{"LIMESIFTER_STANDIN_FAULTS",
                          "DwInsertDocument:2:0x80004005"}});
  EXPECT_EQ(run.ErrLines(),
            (std::vector<std::string>{
                "LimeSifter: Unexpected error: failed to insert document.",
                "LimeSifter: エラーが発生しました。", "LimeSifter: Done."}));
  HostResult show = Host({"show", Doc("marked-抽出.xdw")});
  EXPECT_NE(show.out.find("2 pages"), std::string::npos) << show.out;
  // The scan ended at the failure: the markers were not removed.
  EXPECT_NE(show.out.find("[lime marker]"), std::string::npos) << show.out;
}

TEST_F(HostEndToEndTest, AnExistingOutputIsNeverOverwritten) {
  SetStyle("ライムシフター", 0);
  const std::string output = Doc("marked-抽出.xdw");
  { std::ofstream(output) << "precious"; }
  const std::string source_before = ReadFile(Doc("marked.xdw"));

  HostResult run = Host({"run", Doc("marked.xdw")});

  const std::string output_cp932_free = output;  // printed in UTF-8
  EXPECT_EQ(run.ErrLines(),
            (std::vector<std::string>{
                "LimeSifter: 指定されたファイルはすでに存在します。",
                "LimeSifter: Unexpected error: 付箋の付いたページを、" +
                    output_cp932_free + "という名前で取り出すのに失敗.",
                "LimeSifter: Done."}));
  EXPECT_EQ(ReadFile(output), "precious");
  EXPECT_EQ(ReadFile(Doc("marked.xdw")), source_before);
}

TEST_F(HostEndToEndTest, AnUnwritableFolderLosesNothing) {
  SetStyle("ライムシフター", 0);
  // Root may write anywhere: run the host as nobody then.
  std::string prefix;
  if (geteuid() == 0) {
    if (std::system("command -v setpriv >/dev/null") != 0) {
      GTEST_SKIP() << "running as root without setpriv";
    }
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups";
    for (const std::string& p : {root_, tmp_}) chmod(p.c_str(), 0777);
    chmod(env_["LIMESIFTER_REGISTRY"].c_str(), 0666);
    chmod((root_ + "/trace.log").c_str(), 0666);
    { std::ofstream(root_ + "/trace.log", std::ios::app); }
    chmod((root_ + "/trace.log").c_str(), 0666);
    chmod((root_ + "/host.out").c_str(), 0666);
    chmod((root_ + "/host.err").c_str(), 0666);
  }
  const std::string before = ReadFile(Doc("marked.xdw"));
  chmod(docs_.c_str(), 0555);

  HostResult run = Host({"run", Doc("marked.xdw")}, {}, prefix);

  chmod(docs_.c_str(), 0755);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<std::string> lines = run.ErrLines();
  ASSERT_EQ(lines.size(), 3u) << run.err;
  EXPECT_EQ(lines[0], "LimeSifter: 指定されたファイルを開くことができません。");
  EXPECT_EQ(lines[1].rfind("LimeSifter: Unexpected error: 付箋の付いたページを、", 0), 0u);
  EXPECT_EQ(lines[2], "LimeSifter: Done.");
  EXPECT_FALSE(fs::exists(Doc("marked-抽出.xdw")));
  EXPECT_EQ(ReadFile(Doc("marked.xdw")), before);
}

TEST_F(HostEndToEndTest, ArgumentsWithoutACodePage932FormAreRefused) {
  HostResult run = Host({"run", Doc("marked.xdw"), Doc("😀.xdw")});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.ErrLines(),
            (std::vector<std::string>{"limesifter: path '" + Doc("😀.xdw") +
                                      "' has no code page 932 form"}));
  EXPECT_FALSE(fs::exists(Doc("marked-抽出.xdw")));
}

TEST_F(HostEndToEndTest, UsageErrorsExitWithTwoAndOneLine) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"run"},
      {"run", "--command"},
      {"run", "--bogus", "a.xdw"},
      {"sample"},
      {"show"},
      {"icon", "LimeSifter"},
      {"icon", "--png", "x.png"},
  };
  for (const auto& args : cases) {
    HostResult r = Host(args);
    EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(args);
    EXPECT_EQ(r.ErrLines().size(), 1u) << r.err;
  }
  HostResult help = Host({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* sub : {"sample", "run", "show", "commands", "icon"}) {
    EXPECT_NE(help.out.find(std::string("  ") + sub), std::string::npos) << sub;
  }
}

TEST_F(HostEndToEndTest, TheHostAsksWhatTheDocumentSystemAsks) {
  HostResult commands = Host({"commands", "--files", "0"});
  EXPECT_EQ(commands.exit_code, 0);
  EXPECT_NE(commands.out.find("command: ライムシフター\n"), std::string::npos);
  EXPECT_NE(commands.out.find("is parallel: 0\n"), std::string::npos);
  EXPECT_NE(commands.out.find("executable with 0 file(s): 0\n"),
            std::string::npos);

  const std::string png = root_ + "/icon.png";
  HostResult icon = Host({"icon", "LimeSifter07", "--small", "--png", png});
  EXPECT_EQ(icon.exit_code, 0) << icon.err;
  std::string bytes = ReadFile(png);
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // IHDR width and height, big-endian, at bytes 16 and 20.
  EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 16);
  EXPECT_EQ(static_cast<unsigned char>(bytes[23]), 16);

  HostResult none = Host({"icon", "ライムシフター", "--png", png + "2"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_FALSE(fs::exists(png + "2"));
}

TEST_F(HostEndToEndTest, ClonesAreMadeRunAndReleased) {
  HostResult clone = Host({"clone"});
  ASSERT_EQ(clone.exit_code, 0) << clone.err;
  EXPECT_EQ(clone.out, "LimeSifter00\n");

  // A new clone has its own profile, style 0: markers stay, and no
  // "failed to get mydata" message.
  HostResult run = Host({"run", "--command", "LimeSifter00", Doc("marked.xdw")});
  EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{"LimeSifter: Done."}));

  EXPECT_EQ(Host({"release", "LimeSifter00"}).exit_code, 0);
  fs::remove(Doc("marked-抽出.xdw"));
  run = Host({"run", "--command", "LimeSifter00", Doc("marked.xdw")});
  EXPECT_EQ(run.ErrLines().front(),
            "LimeSifter: Error: failed to get mydata for LimeSifter00");
}

TEST_F(HostEndToEndTest, ClonesMadeAtTheSameMomentGetSlotsOfTheirOwn) {
  // Twelve hosts at once: ten get a slot each, two find none left.
  std::string command;
  for (int i = 0; i < 12; ++i) {
    command += "(env LIMESIFTER_REGISTRY=" + Quote(env_["LIMESIFTER_REGISTRY"]) +
               " LIMESIFTER_PLUGIN=" + Quote(env_["LIMESIFTER_PLUGIN"]) + " " +
               Quote(BinaryDir() + "/limesifter") + " clone >" +
               Quote(root_ + "/clone" + std::to_string(i) + ".out") +
               " 2>/dev/null; echo $? >" +
               Quote(root_ + "/clone" + std::to_string(i) + ".status") + ") & ";
  }
  command += "wait";
  ASSERT_EQ(std::system(command.c_str()), 0);

  std::set<std::string> names;
  int refused = 0;
  for (int i = 0; i < 12; ++i) {
    const std::string status = ReadFile(root_ + "/clone" + std::to_string(i) + ".status");
    const std::string out = ReadFile(root_ + "/clone" + std::to_string(i) + ".out");
    if (status == "0\n") {
      EXPECT_TRUE(names.insert(out).second) << "slot handed out twice: " << out;
    } else {
      EXPECT_EQ(status, "1\n");
      EXPECT_EQ(out, "");
      ++refused;
    }
  }
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(refused, 2);

  posix::SqliteRegistry registry(env_["LIMESIFTER_REGISTRY"]);
  for (int slot = 0; slot < 10; ++slot) {
    MyData data(registry);
    std::string name = "LimeSifter0" + std::to_string(slot);
    EXPECT_TRUE(data.ReadStyle(name)) << name;
    EXPECT_EQ(names.count(name + "\n"), 1u) << name;
  }
}

}  // namespace
}  // namespace limesifter::testing
