// The whole native product: the host loads LimeSifter.so, which reads the
// SQLite registry and works on stand-in documents through xdwapi.so.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "core/text/cp932.h"
#include "limesifter_version.h"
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
                  std::map<std::string, std::string> extra = {}) {
    return RunHost(args, WithEnv(extra), root_);
  }

  // The fixture's environment with `extra` over it.
  std::map<std::string, std::string> WithEnv(
      const std::map<std::string, std::string>& extra) const {
    auto env = env_;
    for (auto& [k, v] : extra) env[k] = v;
    return env;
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
  // Root may write anywhere: run the host as nobody then, from a copy that
  // nobody can reach.
  std::string prefix;
  std::unique_ptr<StagedHost> staged;
  std::map<std::string, std::string> env;
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "running as root without a user nobody";
    if (std::system("command -v setpriv >/dev/null") != 0) {
      GTEST_SKIP() << "running as root without setpriv";
    }
    staged = std::make_unique<StagedHost>();
    ASSERT_TRUE(staged->ok()) << "the host could not be copied for nobody";
    env["LIMESIFTER_PLUGIN"] = staged->Module();
    prefix = "setpriv --reuid=" + std::to_string(nobody->pw_uid) +
             " --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups";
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

  HostResult run = RunHost({"run", Doc("marked.xdw")}, WithEnv(env), root_,
                           prefix, staged ? staged->Program() : "");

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

TEST_F(HostEndToEndTest, UsageErrorsExitWithTwoAndOneLineSayingWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string said;  // a part of the one line on standard error
  };
  const std::vector<Case> cases = {
      {{}, "missing subcommand"},
      {{"frobnicate"}, "unknown subcommand 'frobnicate'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"help", "frobnicate"}, "unknown subcommand 'frobnicate'"},
      {{"run"}, "at least one FILE"},
      {{"run", "--command"}, "--command needs NAME"},
      {{"run", "--bogus", "a.xdw"}, "unknown option '--bogus'"},
      {{"run", "-x.xdw"}, "unknown option '-x.xdw'"},
      {{"sample"}, "exactly one DIR"},
      {{"sample", "-q", "dir"}, "unknown option '-q'"},
      {{"show"}, "exactly one FILE"},
      {{"show", "--all", "a.xdw"}, "unknown option '--all'"},
      {{"commands", "--files"}, "--files needs N"},
      {{"commands", "--files", "many"}, "--files needs a number of files, not 'many'"},
      {{"commands", "--files", "-1"}, "not '-1'"},
      {{"commands", "--files", "3x"}, "not '3x'"},
      {{"commands", "--files", "99999999999"}, "not '99999999999'"},
      {{"commands", "--files="}, "not ''"},
      {{"commands", "--verbose"}, "unknown option '--verbose'"},
      {{"icon", "LimeSifter"}, "--png FILE"},
      {{"icon", "--png", "x.png"}, "NAME"},
      {{"icon", "--small=yes", "--png", "x.png", "LimeSifter"},
       "--small takes no value"},
      {{"options", "-q"}, "unknown option '-q'"},
      {{"options", "extra"}, "unexpected argument 'extra'"},
      {{"clone", "--all"}, "unknown option '--all'"},
      {{"clone", "LimeSifter00"}, "no arguments"},
      {{"release"}, "exactly one NAME"},
      {{"release", "--force", "LimeSifter00"}, "unknown option '--force'"},
  };
  for (const Case& c : cases) {
    HostResult r = Host(c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 2) << shown;
    ASSERT_EQ(r.ErrLines().size(), 1u) << shown << ": " << r.err;
    EXPECT_EQ(r.err.rfind("limesifter: ", 0), 0u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
  // Nothing ran: no registry, no document.
  EXPECT_FALSE(fs::exists(env_["LIMESIFTER_REGISTRY"]));
  EXPECT_FALSE(fs::exists(root_ + "/x.png"));
}

TEST_F(HostEndToEndTest, HelpAndVersionGoToStandardOutputAndDoNothingElse) {
  struct Case {
    std::vector<std::string> args;
    std::string usage;  // how standard output begins
  };
  std::vector<Case> cases = {
      {{"--help"}, "Usage: limesifter SUBCOMMAND"},
      {{"-h"}, "Usage: limesifter SUBCOMMAND"},
      {{"help"}, "Usage: limesifter SUBCOMMAND"},
  };
  for (const char* sub : {"sample", "run", "show", "commands", "icon",
                          "options", "clone", "release"}) {
    const std::string usage = std::string("Usage: limesifter ") + sub;
    cases.push_back({{sub, "-h"}, usage});
    cases.push_back({{sub, "--help"}, usage});
    cases.push_back({{"help", sub}, usage});
    // Help wins over whatever else is given.
    cases.push_back({{sub, Doc("marked.xdw"), "--help"}, usage});
  }
  for (const Case& c : cases) {
    HostResult r = Host(c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 0) << shown << ": " << r.err;
    EXPECT_EQ(r.out.rfind(c.usage, 0), 0u) << shown << ": " << r.out;
    EXPECT_EQ(r.err, "") << shown;
  }
  // sample -h made no folder "-h", run -h ran nothing, options -h stored
  // nothing, clone --help made no clone.
  EXPECT_FALSE(fs::exists(root_ + "/-h"));
  EXPECT_FALSE(fs::exists(Doc("marked-抽出.xdw")));
  EXPECT_FALSE(fs::exists(env_["LIMESIFTER_REGISTRY"]));

  // Every subcommand is in the overview.
  const std::string overview = Host({"--help"}).out;
  for (const char* sub : {"sample", "run", "show", "commands", "icon",
                          "options", "clone", "release"}) {
    EXPECT_NE(overview.find(std::string("\n  ") + sub + " "), std::string::npos)
        << sub;
  }

  HostResult version = Host({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "limesifter " LIMESIFTER_VERSION_TEXT "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(HostEndToEndTest, DoubleDashEndsTheOptions) {
  // A document whose name looks like an option, in the folder the host runs in.
  fs::copy_file(Doc("marked.xdw"), root_ + "/-x.xdw");
  HostResult run = Host({"run", "--", "-x.xdw"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.ErrLines().back(), "LimeSifter: Done.");
  HostResult show = Host({"show", "--", "-x-抽出.xdw"});
  EXPECT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(show.out.find("3 pages"), std::string::npos) << show.out;

  // After "--" even --help is a file; an option's value may look like one.
  HostResult help_file = Host({"show", "--", "--help"});
  EXPECT_EQ(help_file.exit_code, 1);
  EXPECT_EQ(help_file.ErrLines(),
            (std::vector<std::string>{"limesifter: --help: cannot be read"}));
  EXPECT_EQ(help_file.out, "");
  HostResult value = Host({"run", "--command", "-h", Doc("unmarked.xdw")});
  EXPECT_EQ(value.exit_code, 0);
  EXPECT_EQ(value.ErrLines().front(),
            "LimeSifter: Error: failed to get mydata for -h");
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

TEST_F(HostEndToEndTest, RunExitsZeroWhenThePluginRanAndOneWhenItCouldNot) {
  // A document that fails is reported, not answered: the run still ran.
  HostResult failing = Host({"run", Doc("not-a-document.xdw")});
  EXPECT_EQ(failing.exit_code, 0);
  EXPECT_EQ(failing.ErrLines().back(), "LimeSifter: Done.");

  HostResult unloadable =
      Host({"run", Doc("marked.xdw")}, {{"LIMESIFTER_PLUGIN", root_ + "/none.so"}});
  EXPECT_EQ(unloadable.exit_code, 1);
  ASSERT_EQ(unloadable.ErrLines().size(), 1u) << unloadable.err;
  EXPECT_EQ(unloadable.err.rfind("limesifter: cannot load " + root_ + "/none.so", 0),
            0u) << unloadable.err;

  // What the help promises is what happens.
  const std::string help = Host({"run", "--help"}).out;
  EXPECT_NE(help.find("Exit status: 0 the plug-in ran over the files"),
            std::string::npos) << help;
  EXPECT_NE(help.find("\"LimeSifter: <text>\""), std::string::npos) << help;
}

TEST_F(HostEndToEndTest, IconsGoToTheNamesTheHelpNames) {
  struct Case {
    std::string name;
    bool gets_icon;
  };
  const Case cases[] = {{"LimeSifter", true},    {"LimeSifter00", true},
                        {"LimeSifter09", true},  {"ライムシフター", false},
                        {"limesifter00", false}, {"Lime", false}};
  const std::string help = Host({"icon", "--help"}).out;
  for (const Case& c : cases) {
    const std::string png = root_ + "/icon.png";
    fs::remove(png);
    HostResult icon = Host({"icon", "--png", png, c.name});
    EXPECT_EQ(icon.exit_code, c.gets_icon ? 0 : 1) << c.name << ": " << icon.err;
    EXPECT_EQ(fs::exists(png), c.gets_icon) << c.name;
    if (!c.gets_icon) {
      EXPECT_EQ(icon.ErrLines(),
                (std::vector<std::string>{
                    "limesifter: the plug-in gives '" + c.name +
                    "' no icon (only names beginning with LimeSifter get one)"}));
    }
  }
  // The name "commands" prints is one the help says gets none.
  EXPECT_NE(help.find("ライムシフター"), std::string::npos) << help;
  EXPECT_NE(help.find("gets none"), std::string::npos) << help;
}

TEST_F(HostEndToEndTest, OptionsWithoutATerminalSayItAndTouchNothing) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"options"},
        std::vector<std::string>{"options", "--command", "LimeSifter03"}}) {
    HostResult options = Host(args);
    EXPECT_EQ(options.exit_code, 1) << options.err;
    EXPECT_EQ(options.ErrLines(),
              (std::vector<std::string>{
                  "limesifter: the options dialog needs a terminal: standard "
                  "input and output are not both one"}));
  }
  EXPECT_FALSE(fs::exists(env_["LIMESIFTER_REGISTRY"]));

  // A profile there is left as it was.
  SetStyle("LimeSifter03", 7);
  const std::string before = ReadFile(env_["LIMESIFTER_REGISTRY"]);
  EXPECT_EQ(Host({"options", "--command", "LimeSifter03"}).exit_code, 1);
  EXPECT_EQ(ReadFile(env_["LIMESIFTER_REGISTRY"]), before);
}

// When the plug-in makes no clone the host looks at the store itself: all
// ten taken is one answer, a store that cannot be used another.
TEST_F(HostEndToEndTest, CloneTellsAFullStoreFromOneThatCannotBeUsed) {
  const std::string full_store = root_ + "/full.sqlite3";
  {
    posix::SqliteRegistry registry(full_store);
    MyData data(registry);
    for (int slot = 0; slot < 10; ++slot) {
      ASSERT_TRUE(data.WriteStyle("LimeSifter0" + std::to_string(slot)));
    }
  }
  { std::ofstream(root_ + "/a-file") << "not a folder"; }
  { std::ofstream(root_ + "/garbage.sqlite3") << std::string(4096, 'x'); }
  fs::create_directories(root_ + "/a-folder.sqlite3");

  struct Case {
    std::string what;
    std::string store;
    int status;
    std::string said;
  };
  const std::string unusable =
      "limesifter: no clone made: the profile store cannot be read or "
      "written, or another process holds it locked: ";
  std::vector<Case> cases = {
      {"all ten taken", full_store, 1,
       "limesifter: no clone made: all ten clone names are taken"},
      {"below a file", root_ + "/a-file/registry.sqlite3", 3,
       unusable + root_ + "/a-file/registry.sqlite3"},
      {"a folder", root_ + "/a-folder.sqlite3", 3,
       unusable + root_ + "/a-folder.sqlite3"},
      {"not a database", root_ + "/garbage.sqlite3", 3,
       unusable + root_ + "/garbage.sqlite3"},
  };
  if (geteuid() != 0) {  // root may write into any folder
    fs::create_directories(root_ + "/read-only");
    chmod((root_ + "/read-only").c_str(), 0555);
    cases.push_back({"an unwritable folder", root_ + "/read-only/registry.sqlite3",
                     3, unusable + root_ + "/read-only/registry.sqlite3"});
  }
  for (const Case& c : cases) {
    HostResult clone = Host({"clone"}, {{"LIMESIFTER_REGISTRY", c.store}});
    EXPECT_EQ(clone.exit_code, c.status) << c.what << ": " << clone.err;
    EXPECT_EQ(clone.ErrLines(), (std::vector<std::string>{c.said})) << c.what;
    EXPECT_EQ(clone.out, "") << c.what;
  }
  chmod((root_ + "/read-only").c_str(), 0755);
  EXPECT_EQ(ReadFile(root_ + "/garbage.sqlite3"), std::string(4096, 'x'));
}

TEST_F(HostEndToEndTest, CloneSaysSoWhenAnotherProcessHoldsTheStore) {
  SetStyle("ライムシフター", 0);
  posix::SqliteRegistry holder(env_["LIMESIFTER_REGISTRY"]);
  ASSERT_TRUE(holder.BeginExclusive());
  // The plug-in waits for the lock as long as its busy timeout, then gives up
  // (a short one here, so that the test does not wait out the default).
  HostResult clone =
      Host({"clone"}, {{"LIMESIFTER_REGISTRY_BUSY_TIMEOUT_MS", "200"}});
  holder.EndExclusive();
  EXPECT_EQ(clone.exit_code, 3) << clone.err;
  EXPECT_EQ(clone.ErrLines(),
            (std::vector<std::string>{
                "limesifter: no clone made: the profile store cannot be read "
                "or written, or another process holds it locked: " +
                env_["LIMESIFTER_REGISTRY"]}));
  // Once it is free, the first slot is there to take.
  EXPECT_EQ(Host({"clone"}).out, "LimeSifter00\n");
}

}  // namespace
}  // namespace limesifter::testing
