// The whole native product: the host loads LimeSifter.so, which reads the
// SQLite registry and works on stand-in documents through xdwapi.so.
#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include "core/text/cp932.h"
#include "limesifter_version.h"
#include "platform/posix/sqlite_registry.h"
#include "profile/my_data.h"
#include "tests/host/host_run.h"

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;

// Each test gets a scratch folder of its own: the host runs in root_, the sample documents lie in
// docs_, and tmp_ is handed over as TMP. Nothing passes from one test to the next, so a test that
// wants a profile, an output or a clone has to make it itself.
class HostEndToEndTest : public ::testing::Test {
 protected:
  // The TMP folder has to be there before the first host starts. The registry is merely named, not
  // made: after the sample run there is still no store, and the tests that expect the message of a
  // missing profile, or no store at all, rely on that.
  void SetUp() override {
    root_ = scratch_.path();
    docs_ = root_ + "/docs";
    tmp_ = root_ + "/tmp";
    fs::create_directories(tmp_);
    env_ = {{"LIMESIFTER_REGISTRY", root_ + "/registry.sqlite3"},
            {"LIMESIFTER_PLUGIN", BinaryDir() + "/LimeSifter.so"},
            {"TMP", tmp_},
            {"LIMESIFTER_STANDIN_TRACE", root_ + "/trace.log"}};
    // The host itself writes the documents that the tests work on, so a failure here ends the test
    // at once. Later expectations about marked.xdw and the others would otherwise fail for a
    // reason that does not show.
    HostResult sample = Host({"sample", docs_});
    ASSERT_EQ(sample.exit_code, 0) << sample.err;
  }

  void TearDown() override {
    // No temporary area or document is left in TMP, and the library saw
    // every handle closed.
    EXPECT_TRUE(fs::is_empty(tmp_)) << tmp_;
    // The trace is read as text and searched for the one word that marks an unclosed handle. A
    // trace that cannot be read counts as empty. A test that makes a close fail on purpose must
    // therefore send its trace to another file.
    EXPECT_EQ(ReadWholeFile(root_ + "/trace.log").value_or("").find("open-at-exit"),
              std::string::npos);
  }

  // The host runs in root_, so relative names in the arguments are looked up there, and its
  // captured output is left there too, as host.out and host.err. Values in `extra` hold for this
  // one run and leave env_ unchanged.
  HostResult Host(const std::vector<std::string>& args,
                  std::map<std::string, std::string> extra = {}) {
    return RunHost(args, WithEnv(extra), root_);
  }

  // The fixture's environment with `extra` over it.
  std::map<std::string, std::string> WithEnv(
      const std::map<std::string, std::string>& extra) const {
    // Works on a copy, and assigns rather than inserts, so that a key in `extra` replaces the
    // fixture's value. A test can thus point LIMESIFTER_REGISTRY at another store for one run.
    auto env = env_;
    for (auto& [k, v] : extra) env[k] = v;
    return env;
  }

  // Writes a profile straight into the store, without the host, and makes the store if there is
  // none. Bit 0 of `style` decides whether markers are removed: 1 removes them, 0 keeps them. The
  // command name must have a code page 932 form, since the conversion is dereferenced unchecked. A
  // failed ASSERT here leaves this helper, not the calling test.
  void SetStyle(const std::string& utf8_command, std::uint32_t style) {
    posix::SqliteRegistry registry(env_["LIMESIFTER_REGISTRY"]);
    MyData data(registry);
    data.style = style;
    ASSERT_TRUE(data.WriteStyle(*posix::Utf8ToCp932(utf8_command)));
  }

  std::string Doc(const std::string& name) const { return docs_ + "/" + name; }

  // The host as a plain user, whom a read-only folder refuses: the tests'
  // own user, or nobody when they run as root (from a copy of the host that
  // nobody can reach, in a scratch folder it may enter). nullopt when root
  // has no nobody to become.
  std::optional<HostResult> AsPlainUser(
      const std::vector<std::string>& args,
      const std::map<std::string, std::string>& extra) {
    // A user other than root is already refused by a read-only folder, so the ordinary run will
    // do, with the built host and the fixture's trace.
    if (geteuid() != 0) return Host(args, extra);
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) return std::nullopt;
    // The copy is made at the first call and kept in the fixture, so that several cases in one
    // test share it. It must outlive the runs, which load both the program and the module from it.
    if (!staged_) staged_ = std::make_unique<StagedHost>();
    if (!staged_->ok()) return std::nullopt;
    // Nobody must be able to pass through root_ to reach the store named in `extra`. The mode
    // gives entry and reading but no writing, so the folders under test still decide by their own
    // modes what is refused.
    chmod(root_.c_str(), 0755);
    auto env = WithEnv(extra);
    // Set after the merge, so that it wins over both env_ and `extra`: the module in the build
    // folder may lie where nobody cannot reach it.
    env["LIMESIFTER_PLUGIN"] = staged_->Module();
    // Nobody has no right to write into root_, where the trace lies. Such a run goes untraced, and
    // the handle check in TearDown says nothing about it.
    env.erase("LIMESIFTER_STANDIN_TRACE");
    return RunHost(args, env, root_, RunAs{nobody->pw_uid, nobody->pw_gid},
                   staged_->Program());
  }

  // Placed under /tmp rather than under TMPDIR or the build folder, because another user has to be
  // able to walk down to it in the runs made as nobody.
  ScratchFolder scratch_{"limesifter-e2e", "/tmp"};
  std::string root_, docs_, tmp_;
  std::map<std::string, std::string> env_;
  std::unique_ptr<StagedHost> staged_;
};

// One run over five documents, without a profile. The first message belongs to no document and so
// carries no name; the failures then follow in the order of the arguments. The marked and the
// unmarked documents add no line of their own, yet the two that fail are enough for exit status 1.
TEST_F(HostEndToEndTest, RunsOverTheSamplesAndReportsEachFailure) {
  HostResult run = Host({"run", Doc("marked.xdw"), Doc("unmarked.xdw"),
                         Doc("not-a-document.xdw"), Doc("missing.xdw"),
                         Doc("報告書.xdw")});
  EXPECT_EQ(run.exit_code, 1);
  // Each failure names its document, as given.
  EXPECT_EQ(run.ErrLines(),
            (std::vector<std::string>{
                "LimeSifter: Error: failed to get mydata for ライムシフター",
                Doc("not-a-document.xdw") +
                    ": LimeSifter: 指定されたファイルは正しいフォーマットではありません。",
                Doc("not-a-document.xdw") +
                    ": LimeSifter: Unexpected error: 選択された文書を開けませんでした。",
                Doc("missing.xdw") + ": LimeSifter: 指定されたファイルが見つかりません。",
                Doc("missing.xdw") +
                    ": LimeSifter: Unexpected error: 選択された文書を開けませんでした。",
                "LimeSifter: Done."}));
  // Neither a document without markers nor a file that is no document gets an output. The first of
  // them is no failure, so a missing output alone does not tell the two apart; the messages above
  // do.
  EXPECT_FALSE(fs::exists(Doc("unmarked-抽出.xdw")));
  EXPECT_FALSE(fs::exists(Doc("not-a-document-抽出.xdw")));

  // The sample has ten pages with markers on pages 2, 5 and 9, so the output must hold those three
  // in that order of work. The marker is still on them, because without a profile nothing is
  // removed.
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
  // Style 1 is stored under the command's shown name, which is the name a run without --command
  // looks up. With a profile there the message about mydata is gone, and "Done." is the one line
  // left.
  SetStyle("ライムシフター", 1);
  HostResult run = Host({"run", Doc("marked.xdw")});
  EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{"LimeSifter: Done."}));
  HostResult show = Host({"show", Doc("marked-抽出.xdw")});
  EXPECT_NE(show.out.find("3 pages"), std::string::npos) << show.out;
  EXPECT_EQ(show.out.find("[lime marker]"), std::string::npos) << show.out;

  // A clone's own profile is read under its own name.
  fs::remove(Doc("marked-抽出.xdw"));
  // The main command's profile still says 1 at this point. The markers can stay only if the run
  // reads the clone's own 0, so a mix-up of the two names would show in the listing.
  SetStyle("LimeSifter04", 0);
  run = Host({"run", "--command", "LimeSifter04", Doc("marked.xdw")});
  EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{"LimeSifter: Done."}));
  show = Host({"show", Doc("marked-抽出.xdw")});
  EXPECT_NE(show.out.find("[lime marker]"), std::string::npos) << show.out;
}

// The fault's middle number picks the call that fails, here the second insertion. Page 2 becomes
// the output itself, page 5 goes in with the first insertion, and page 9 fails with the second:
// two pages remain. TearDown then checks that the temporary document of the failed page is gone.
TEST_F(HostEndToEndTest, AFailedInsertionKeepsWhatWasCopiedAndNoTempFile) {
  SetStyle("ライムシフター", 1);
  HostResult run = Host({"run", Doc("marked.xdw")},
                        {{"LIMESIFTER_STANDIN_FAULTS",
                          "DwInsertDocument:2:0x80004005"}});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrLines(),
            (std::vector<std::string>{
                Doc("marked.xdw") +
                    ": LimeSifter: Unexpected error: failed to insert document.",
                Doc("marked.xdw") + ": LimeSifter: エラーが発生しました。",
                "LimeSifter: Done."}));
  HostResult show = Host({"show", Doc("marked-抽出.xdw")});
  EXPECT_NE(show.out.find("2 pages"), std::string::npos) << show.out;
  // The scan ended at the failure: the markers were not removed.
  EXPECT_NE(show.out.find("[lime marker]"), std::string::npos) << show.out;
}

// The file in the way is plain text, not a document, so a single changed byte shows. The source is
// compared too, because a refused extraction must leave both ends as they were. Two lines come
// out: the library's reason, then what the plug-in was trying to do.
TEST_F(HostEndToEndTest, AnExistingOutputIsNeverOverwritten) {
  SetStyle("ライムシフター", 0);
  const std::string output = Doc("marked-抽出.xdw");
  ASSERT_TRUE(WriteWholeFile(output, "precious"));
  const std::string source_before = ReadWholeFile(Doc("marked.xdw")).value_or("");

  HostResult run = Host({"run", Doc("marked.xdw")});

  const std::string output_cp932_free = output;  // printed in UTF-8
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.ErrLines(),
            (std::vector<std::string>{
                Doc("marked.xdw") + ": LimeSifter: 指定されたファイルはすでに存在します。",
                Doc("marked.xdw") + ": LimeSifter: Unexpected error: 付箋の付いたページを、" +
                    output_cp932_free + "という名前で取り出すのに失敗.",
                "LimeSifter: Done."}));
  EXPECT_EQ(ReadWholeFile(output).value_or(""), "precious");
  EXPECT_EQ(ReadWholeFile(Doc("marked.xdw")).value_or(""), source_before);
}

// The documents' folder refuses new files while the store, TMP and the trace stay writable, so the
// refused output is the one thing that can go wrong. The profile written first keeps the mydata
// message out of the three expected lines.
TEST_F(HostEndToEndTest, AnUnwritableFolderLosesNothing) {
  SetStyle("ライムシフター", 0);
  // Root may write anywhere: run the host as nobody then, from a copy that
  // nobody can reach.
  std::optional<RunAs> as;
  std::unique_ptr<StagedHost> staged;
  std::map<std::string, std::string> env;
  // This does by hand what AsPlainUser does, but opens more to nobody: here the run keeps its
  // trace, so that TearDown can check its handles as well.
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "running as root without a user nobody";
    staged = std::make_unique<StagedHost>();
    ASSERT_TRUE(staged->ok()) << "the host could not be copied for nobody";
    env["LIMESIFTER_PLUGIN"] = staged->Module();
    as = RunAs{nobody->pw_uid, nobody->pw_gid};
    // Nobody needs to make files in both: the run's captured output in root_ and its temporary
    // area in tmp_. docs_ is left out on purpose, since its refusal is what is tested.
    for (const std::string& p : {root_, tmp_}) chmod(p.c_str(), 0777);
    // SetStyle has made the store by now, owned by root. Without this mode nobody might be unable
    // to use it, and a message about the profile would upset the line count below.
    chmod(env_["LIMESIFTER_REGISTRY"].c_str(), 0666);
    chmod((root_ + "/trace.log").c_str(), 0666);
    { std::ofstream(root_ + "/trace.log", std::ios::app); }
    // Opening for append makes the trace file if there was none, with root's default mode. The
    // mode is therefore set again after that, which covers a file that has just been made.
    chmod((root_ + "/trace.log").c_str(), 0666);
    // Both files were left in root_ by the sample run in SetUp and belong to root. The next run
    // writes to the same names.
    chmod((root_ + "/host.out").c_str(), 0666);
    chmod((root_ + "/host.err").c_str(), 0666);
  }
  const std::string before = ReadWholeFile(Doc("marked.xdw")).value_or("");
  // The source is read before the folder is closed, so the comparison at the end is with its state
  // before the run. Mode 0555 still allows entering and reading, so the document opens and the
  // failure comes when the output is to be written.
  chmod(docs_.c_str(), 0555);

  HostResult run = RunHost({"run", Doc("marked.xdw")}, WithEnv(env), root_,
                           as, staged ? staged->Program() : "");

  // Restored before the first ASSERT, which may leave the test early. A plain user could not
  // delete the files in a 0555 folder when the scratch folder is cleared away.
  chmod(docs_.c_str(), 0755);
  ASSERT_EQ(run.exit_code, 1) << run.err;
  std::vector<std::string> lines = run.ErrLines();
  // The three lines are indexed below, so their number has to be certain first.
  ASSERT_EQ(lines.size(), 3u) << run.err;
  const std::string doc = Doc("marked.xdw") + ": ";
  EXPECT_EQ(lines[0], doc + "LimeSifter: 指定されたファイルを開くことができません。");
  // Compared as a beginning, because the message goes on with the output's full path. The position
  // 0 passed to rfind makes it look at the start of the line and nowhere else.
  EXPECT_EQ(lines[1].rfind(doc + "LimeSifter: Unexpected error: 付箋の付いたページを、", 0), 0u);
  EXPECT_EQ(lines[2], "LimeSifter: Done.");
  EXPECT_FALSE(fs::exists(Doc("marked-抽出.xdw")));
  EXPECT_EQ(ReadWholeFile(Doc("marked.xdw")).value_or(""), before);
}

// The good document comes first and the refused name second. That marked.xdw still has no output
// shows that the names are all checked before the plug-in is given any, so a bad name costs the
// whole run and not half of it.
TEST_F(HostEndToEndTest, ArgumentsWithoutACodePage932FormAreRefused) {
  HostResult run = Host({"run", Doc("marked.xdw"), Doc("😀.xdw")});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.ErrLines(),
            (std::vector<std::string>{"limesifter: path '" + Doc("😀.xdw") +
                                      "' has no code page 932 form"}));
  EXPECT_FALSE(fs::exists(Doc("marked-抽出.xdw")));
}

// iconv gives each of the first characters the code of the second, which is
// what that code converts back to: the plug-in would open the look-alike's
// file. The name is refused, and the look-alike beside it is left alone.
TEST_F(HostEndToEndTest, ANameThatWouldComeBackAsALookAlikeIsRefused) {
  // The first of each pair goes into the name given to the host, the second into the name of the
  // file that exists. The last two pairs come back as a backslash and a tilde, which are ordinary
  // characters in a POSIX file name.
  const std::pair<std::string, std::string> look_alikes[] = {
      {"\u301C", "\uFF5E"}, {"\u2212", "\uFF0D"}, {"\u2014", "\u2015"},
      {"\u2016", "\u2225"}, {"\u00AC", "\uFFE2"}, {"\u00A2", "\uFFE0"},
      {"\u00A3", "\uFFE1"}, {"\u00A5", "\\"},    {"\u203E", "~"}};
  fs::create_directories(root_ + "/alike");
  for (const auto& [given, existing] : look_alikes) {
    SCOPED_TRACE(given);
    const std::string selected = root_ + "/alike/a" + given + "b.xdw";
    const std::string other = root_ + "/alike/a" + existing + "b.xdw";
    // Just the look-alike is put on disk, and it has marked pages. If the host let the name
    // through, the plug-in would find a real document and write an output beside it, which the
    // check below would catch. The name given does not exist itself.
    fs::copy_file(Doc("marked.xdw"), other);
    HostResult run = Host({"run", selected});
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.ErrLines(),
              (std::vector<std::string>{"limesifter: path '" + selected +
                                        "' has no code page 932 form"}));
    EXPECT_FALSE(fs::exists(root_ + "/alike/a" + existing + "b-抽出.xdw"));
    // Each round takes its file away again, so whatever is still in the folder after the loop was
    // made by a host. The final check thus covers outputs under names that nobody thought of.
    fs::remove(other);
  }
  EXPECT_TRUE(fs::is_empty(root_ + "/alike"));
}

// Exit status 2 is kept for a command line that cannot be carried out, apart from 1 for work that
// failed and 3 for a store that cannot be used. The check must come before any work, which is why
// the end of the test looks for traces of some.
TEST_F(HostEndToEndTest, UsageErrorsExitWithTwoAndOneLineSayingWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string said;  // a part of the one line on standard error
  };
  // The cases come in near pairs, since a value may be absent, empty or wrong: "--files" alone
  // needs N, "--files=" is refused as '', and "3x" is not cut down to 3. 99999999999 lies beyond
  // 32 bits (at most 4294967295) and is refused, not wrapped round. An empty name is refused even
  // between two good ones.
  const std::vector<Case> cases = {
      {{}, "missing subcommand"},
      {{"frobnicate"}, "unknown subcommand 'frobnicate'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"help", "frobnicate"}, "unknown subcommand 'frobnicate'"},
      {{"run"}, "at least one FILE"},
      {{"run", "--command"}, "--command needs NAME"},
      {{"run", "--bogus", "a.xdw"}, "unknown option '--bogus'"},
      {{"run", "-x.xdw"}, "unknown option '-x.xdw'"},
      {{"run", ""}, "empty FILE name"},
      {{"run", "a.xdw", "", "b.xdw"}, "empty FILE name"},
      {{"run", "--", ""}, "empty FILE name"},
      {{"sample"}, "exactly one DIR"},
      {{"sample", "-q", "dir"}, "unknown option '-q'"},
      {{"sample", ""}, "empty DIR name"},
      {{"show"}, "exactly one FILE"},
      {{"show", ""}, "empty FILE name"},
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
      {{"options", "--set"}, "--set needs on|off"},
      {{"options", "--set", "yes"}, "--set needs on or off, not 'yes'"},
      {{"options", "--set="}, "--set needs on or off, not ''"},
      {{"options", "--show", "--set", "on"}, "--show and --set exclude each other"},
      {{"options", "--show=x"}, "--show takes no value"},
      {{"help", "run", "show"}, "one SUBCOMMAND at most"},
      {{"help", "--all"}, "unknown option '--all'"},
      {{"clone", "--all"}, "unknown option '--all'"},
      {{"clone", "LimeSifter00"}, "no arguments"},
      {{"release"}, "exactly one NAME"},
      {{"release", ""}, "empty NAME"},
      {{"release", "--", ""}, "empty NAME"},
      {{"release", "--force", "LimeSifter00"}, "unknown option '--force'"},
  };
  for (const Case& c : cases) {
    HostResult r = Host(c.args);
    const std::string shown = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 2) << shown;
    ASSERT_EQ(r.ErrLines().size(), 1u) << shown << ": " << r.err;
    // The lower-case prefix is the host's own. The plug-in's messages begin with "LimeSifter: ",
    // so this also shows that the complaint did not come from there.
    EXPECT_EQ(r.err.rfind("limesifter: ", 0), 0u) << shown << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << shown << ": " << r.err;
    EXPECT_EQ(r.out, "") << shown;
  }
  // Nothing ran: no registry, no document.
  EXPECT_FALSE(fs::exists(env_["LIMESIFTER_REGISTRY"]));
  // The icon cases name x.png without a folder, so it would appear in root_, where the host runs.
  EXPECT_FALSE(fs::exists(root_ + "/x.png"));
}

TEST_F(HostEndToEndTest, HelpAndVersionGoToStandardOutputAndDoNothingElse) {
  struct Case {
    std::vector<std::string> args;
    std::string usage;  // how standard output begins
  };
  // Three ways to ask for the general help; the loop below adds four for each of the nine
  // subcommands, "help" itself among them, which makes 39 cases. A new subcommand has to be added
  // to both lists of names in this test.
  std::vector<Case> cases = {
      {{"--help"}, "Usage: limesifter SUBCOMMAND"},
      {{"-h"}, "Usage: limesifter SUBCOMMAND"},
      {{"help"}, "Usage: limesifter SUBCOMMAND"},
  };
  for (const char* sub : {"sample", "run", "show", "commands", "icon",
                          "options", "clone", "release", "help"}) {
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
                          "options", "clone", "release", "help"}) {
    // The line break, two blanks and the blank after the name tie the match to an entry of the
    // list. A bare search for "run" or "show" would also succeed on the words of some other
    // description.
    EXPECT_NE(overview.find(std::string("\n  ") + sub + " "), std::string::npos)
        << sub;
  }

  HostResult version = Host({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  // The version macro is joined to its neighbours by the compiler, so it has to be a string
  // literal. The whole output is compared, so nothing may be printed beside this line.
  EXPECT_EQ(version.out, "limesifter " LIMESIFTER_VERSION_TEXT "\n");
  EXPECT_EQ(version.err, "");
}

TEST_F(HostEndToEndTest, DoubleDashEndsTheOptions) {
  // A document whose name looks like an option, in the folder the host runs in.
  fs::copy_file(Doc("marked.xdw"), root_ + "/-x.xdw");
  // There is no profile here, so the mydata message comes first. It does not count as a failure,
  // hence exit status 0 and a look at the last line alone.
  HostResult run = Host({"run", "--", "-x.xdw"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.ErrLines().back(), "LimeSifter: Done.");
  HostResult show = Host({"show", "--", "-x-抽出.xdw"});
  EXPECT_EQ(show.exit_code, 0) << show.err;
  EXPECT_NE(show.out.find("3 pages"), std::string::npos) << show.out;

  // After "--" even --help is a file; an option's value may look like one.
  HostResult help_file = Host({"show", "--", "--help"});
  // Status 1, not 2 and not 0: the command line was accepted, "--help" was taken for a file name,
  // and reading that file is what failed.
  EXPECT_EQ(help_file.exit_code, 1);
  EXPECT_EQ(help_file.ErrLines(),
            (std::vector<std::string>{
                "limesifter: --help: cannot be read: No such file or directory"}));
  EXPECT_EQ(help_file.out, "");
  // What follows --command is taken as its value whatever it looks like. Were "-h" read as an
  // option, the usage text would appear; instead the plug-in looks for a profile under that name
  // and reports that it has none.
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
  std::string bytes = ReadWholeFile(png).value_or("");
  // The checks below reach as far as byte 23, so a short or missing file has to stop the test
  // here. Width and height are four bytes each, high byte first, so for a small icon of 16 by 16
  // the low bytes 19 and 23 hold the 16.
  ASSERT_GT(bytes.size(), 24u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  // IHDR width and height, big-endian, at bytes 16 and 20.
  EXPECT_EQ(static_cast<unsigned char>(bytes[19]), 16);
  EXPECT_EQ(static_cast<unsigned char>(bytes[23]), 16);

  // Written to a name of its own, so that the icon made above cannot be mistaken for the result of
  // this refused request.
  HostResult none = Host({"icon", "ライムシフター", "--png", png + "2"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_FALSE(fs::exists(png + "2"));
}

// Follows one clone through its life: made, run, released, run again. The mydata message is the
// sign of a missing profile, so its absence after "clone" and its return after "release" show that
// the profile comes and goes with the clone.
TEST_F(HostEndToEndTest, ClonesAreMadeRunAndReleased) {
  HostResult clone = Host({"clone"});
  ASSERT_EQ(clone.exit_code, 0) << clone.err;
  EXPECT_EQ(clone.out, "LimeSifter00\n");

  // A new clone has its own profile, style 0: markers stay, and no
  // "failed to get mydata" message.
  HostResult run = Host({"run", "--command", "LimeSifter00", Doc("marked.xdw")});
  EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{"LimeSifter: Done."}));

  EXPECT_EQ(Host({"release", "LimeSifter00"}).exit_code, 0);
  // The output of the first run would be in the way of the second, which would then report a
  // failure that has nothing to do with the release.
  fs::remove(Doc("marked-抽出.xdw"));
  run = Host({"run", "--command", "LimeSifter00", Doc("marked.xdw")});
  EXPECT_EQ(run.ErrLines().front(),
            "LimeSifter: Error: failed to get mydata for LimeSifter00");
}

TEST_F(HostEndToEndTest, ClonesMadeAtTheSameMomentGetSlotsOfTheirOwn) {
  // Twelve hosts at once: ten get a slot each, two find none left.
  std::vector<std::string> env = EnvironmentWith(
      {"LIMESIFTER_REGISTRY=" + env_["LIMESIFTER_REGISTRY"],
       "LIMESIFTER_PLUGIN=" + env_["LIMESIFTER_PLUGIN"]});
  std::vector<std::unique_ptr<ChildProcess>> clones;
  // All twelve are started before any is waited for; waiting inside this loop would run them one
  // after another and no two would ever compete for a slot. Each needs its own output file, as the
  // name it was given is read from there.
  for (int i = 0; i < 12; ++i) {
    ProcessLaunch launch;
    launch.argv = {BinaryDir() + "/limesifter", "clone"};
    launch.env = env;
    launch.out_path = root_ + "/clone" + std::to_string(i) + ".out";
    launch.err_path = "/dev/null";
    clones.push_back(std::make_unique<ChildProcess>(launch));
  }
  std::vector<ProcessResult> runs;
  for (auto& clone : clones) runs.push_back(clone->Wait(kHostTimeLimit));

  std::set<std::string> names;
  int refused = 0;
  for (int i = 0; i < 12; ++i) {
    const ProcessResult& run = runs[i];
    const std::string& out = run.out;
    if (run.Exited(0)) {
      // insert() answers false in `second` when the name is there already, which would mean that
      // two hosts had taken the same slot. The names are kept with their line break, as printed.
      EXPECT_TRUE(names.insert(out).second) << "slot handed out twice: " << out;
    } else {
      EXPECT_TRUE(run.Exited(1)) << run.Describe();
      EXPECT_EQ(out, "");
      ++refused;
    }
  }
  // Ten slots for twelve hosts: 10 names and 2 refusals add up to all of them. Which hosts go
  // without is left open, since it depends on who gets the lock first.
  EXPECT_EQ(names.size(), 10u);
  EXPECT_EQ(refused, 2);

  // Checks the store itself against what the hosts printed: each slot has a profile, and each was
  // announced once. The names are plain ASCII, the same bytes in code page 932, so they need no
  // conversion. The line break is added to match the printed form.
  posix::SqliteRegistry registry(env_["LIMESIFTER_REGISTRY"]);
  for (int slot = 0; slot < 10; ++slot) {
    MyData data(registry);
    std::string name = "LimeSifter0" + std::to_string(slot);
    EXPECT_TRUE(data.ReadStyle(name)) << name;
    EXPECT_EQ(names.count(name + "\n"), 1u) << name;
  }
}

// The plug-in answers "done" whatever happened: the exit status comes from
// the messages it showed.
TEST_F(HostEndToEndTest, RunExitsOneWhenADocumentShowedAFailure) {
  // `env` is laid over the fixture's environment for one case. `status` follows from the messages
  // shown, so a fault that shows none, such as a failed close, must leave it at 0.
  struct Case {
    std::string what;
    std::vector<std::string> files;  // in docs_
    std::map<std::string, std::string> env;
    int status;
  };
  // A close that fails leaves its document open at exit: traced apart.
  const std::map<std::string, std::string> failing_close = {
      {"LIMESIFTER_STANDIN_FAULTS", "DwCloseDocument:1:0x80070057"},
      {"LIMESIFTER_STANDIN_TRACE", root_ + "/close-trace.log"}};
  const std::vector<Case> cases = {
      // The first run has no profile: its message is no failure.
      {"first run, marked pages", {"marked.xdw"}, {}, 0},
      {"no marked pages, no output", {"unmarked.xdw"}, {}, 0},
      {"several, all well", {"unmarked.xdw", "報告書.xdw"}, {}, 0},
      {"not a document", {"not-a-document.xdw"}, {}, 1},
      {"missing", {"missing.xdw"}, {}, 1},
      {"the same one twice: its output is there then",
       {"報告書.xdw", "報告書.xdw"}, {}, 1},
      {"one bad among good ones", {"unmarked.xdw", "missing.xdw", "marked.xdw"},
       {}, 1},
      {"saving fails", {"marked.xdw"},
       {{"LIMESIFTER_STANDIN_FAULTS", "DwSaveDocument:1:0x80070005"}}, 1},
      // A failed close shows nothing: the document's work went well.
      {"closing fails", {"unmarked.xdw"}, failing_close, 0},
  };
  for (const Case& c : cases) {
    // Several cases run over the same documents. An output left by an earlier case would make the
    // next run fail because its name is taken, and turn an expected 0 into 1.
    fs::remove(Doc("marked-抽出.xdw"));
    fs::remove(Doc("報告書-抽出.xdw"));
    std::vector<std::string> args = {"run"};
    for (const std::string& file : c.files) args.push_back(Doc(file));
    HostResult run = Host(args, c.env);
    EXPECT_EQ(run.exit_code, c.status) << c.what << ": " << run.err;
    // "Done." comes last even in the cases that fail: one bad document does not keep the plug-in
    // from finishing its run. That is why the exit status cannot be taken from this line.
    EXPECT_EQ(run.ErrLines().back(), "LimeSifter: Done.") << c.what;
    fs::remove_all(root_ + "/registry.sqlite3");  // every case a first run
  }

  // When the module cannot be loaded, no plug-in runs, so there is neither a message of its own
  // nor a "Done." The one line is the host's and names the path it tried.
  HostResult unloadable =
      Host({"run", Doc("marked.xdw")}, {{"LIMESIFTER_PLUGIN", root_ + "/none.so"}});
  EXPECT_EQ(unloadable.exit_code, 1);
  ASSERT_EQ(unloadable.ErrLines().size(), 1u) << unloadable.err;
  EXPECT_EQ(unloadable.err.rfind("limesifter: cannot load " + root_ + "/none.so", 0),
            0u) << unloadable.err;

  // What the help promises is what happens.
  const std::string help = Host({"run", "--help"}).out;
  EXPECT_NE(help.find("Exit status: 0 the plug-in ran over the files and showed "
                      "no failure;"),
            std::string::npos) << help;
  EXPECT_NE(help.find("\"Error: failed to get mydata for NAME\""),
            std::string::npos) << help;
  EXPECT_NE(help.find("\"LimeSifter: <text>\""), std::string::npos) << help;
}

// The library tells the host which source it opens; the output it opens
// again, for editing, is nobody's document, even when its name is the next
// one given.
TEST_F(HostEndToEndTest, EachFailureNamesItsDocumentAsGiven) {
  // `lines` is the whole of standard error, in order. Each list begins with the message about the
  // missing profile, which names no document, and ends with "Done."
  struct Case {
    std::string what;
    std::vector<std::string> args;  // after "run", in docs_
    std::string faults;
    std::vector<std::string> lines;
  };
  const std::string no_profile =
      "LimeSifter: Error: failed to get mydata for ライムシフター";
  const std::string done = "LimeSifter: Done.";
  const std::string cannot_open =
      "LimeSifter: Unexpected error: 選択された文書を開けませんでした。";
  const std::string not_found = "LimeSifter: 指定されたファイルが見つかりません。";
  const std::string exists = "LimeSifter: 指定されたファイルはすでに存在します。";
  // In the third case page 2 becomes the output and the first insertion fails, so marked-抽出.xdw is
  // a valid document when its turn comes as the second argument. The failure must still be charged
  // to marked.xdw, although the library had the output open for editing when it happened.
  const std::vector<Case> cases = {
      {"a relative name", {"missing.xdw"}, "",
       {no_profile, "missing.xdw: " + not_found, "missing.xdw: " + cannot_open,
        done}},
      {"the same document twice",
       {"報告書.xdw", "報告書.xdw"}, "",
       {no_profile, "報告書.xdw: " + exists,
        "報告書.xdw: LimeSifter: Unexpected error: 付箋の付いたページを、"
        "報告書-抽出.xdwという名前で取り出すのに失敗.",
        done}},
      {"the output's name given next",
       {"marked.xdw", "marked-抽出.xdw"}, "DwInsertDocument:1:0x80004005",
       {no_profile,
        "marked.xdw: LimeSifter: Unexpected error: failed to insert document.",
        "marked.xdw: LimeSifter: エラーが発生しました。", done}},
      {"a name that is an option's after --",
       {"--", "--missing.xdw"}, "",
       {no_profile, "--missing.xdw: " + not_found,
        "--missing.xdw: " + cannot_open, done}},
  };
  for (const Case& c : cases) {
    fs::remove(docs_ + "/marked-抽出.xdw");
    fs::remove(docs_ + "/報告書-抽出.xdw");
    // The third case also runs over an output, whose page still bears its marker, and that yields
    // an output with the ending twice. It is cleared like the others so that the cases stay
    // independent of their order.
    fs::remove(docs_ + "/marked-抽出-抽出.xdw");
    fs::remove(root_ + "/registry.sqlite3");
    std::vector<std::string> args = {"run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::map<std::string, std::string> extra;
    if (!c.faults.empty()) extra["LIMESIFTER_STANDIN_FAULTS"] = c.faults;
    // Runs in docs_ instead of root_, so that the bare names in the cases are found and the
    // messages can be compared with the names as given, without a folder.
    HostResult run = RunHost(args, WithEnv(extra), docs_);
    EXPECT_EQ(run.exit_code, 1) << c.what;
    EXPECT_EQ(run.ErrLines(), c.lines) << c.what;
  }
  // The host's captured output went to docs_ along with the changed working folder, so it is
  // cleared from among the documents.
  fs::remove(docs_ + "/host.out");
  fs::remove(docs_ + "/host.err");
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
    // Each case writes to the same file name. Without this, an icon from an earlier case would
    // make a refused name look as if it had got one.
    fs::remove(png);
    HostResult icon = Host({"icon", "--png", png, c.name});
    EXPECT_EQ(icon.exit_code, c.gets_icon ? 0 : 1) << c.name << ": " << icon.err;
    EXPECT_EQ(fs::exists(png), c.gets_icon) << c.name;
    // The shown name is refused like the others but gets a longer answer of its own, which is
    // checked after the loop.
    if (!c.gets_icon && c.name != "ライムシフター") {
      EXPECT_EQ(icon.ErrLines(),
                (std::vector<std::string>{
                    "limesifter: the plug-in gives '" + c.name +
                    "' no icon (only names beginning with LimeSifter get one)"}));
    }
  }
  // The name shown beside the icon, which "commands" prints: the answer
  // names the one to ask by.
  HostResult shown = Host({"icon", "--png", root_ + "/icon.png", "ライムシフター"});
  EXPECT_EQ(shown.ErrLines(),
            (std::vector<std::string>{
                "limesifter: the plug-in gives 'ライムシフター' no icon: that "
                "is the name the command shows; the document system asks for "
                "the icon by the command's own name, LimeSifter (a clone's: "
                "LimeSifter00 to LimeSifter09)"}));
  // The help says which name is which.
  std::string flowing = help;
  // The help text is broken into lines, and a phrase may run over a break. With blanks in their
  // place the phrases are found wherever the breaks fall, as long as a continued line is not
  // indented, which would leave more than one blank.
  std::replace(flowing.begin(), flowing.end(), '\n', ' ');
  EXPECT_NE(flowing.find("asks for the icon by the first: the command's own "
                         "name, LimeSifter (a clone's: LimeSifter00 to "
                         "LimeSifter09), which gets the icon"),
            std::string::npos) << help;
  EXPECT_NE(flowing.find("the name that it shows beside the icon, "
                         "ライムシフター, which the plug-in enumerates"),
            std::string::npos) << help;
}

// The host's output is captured, so it is not on a terminal and the dialog cannot be drawn. It
// must say so before it touches the store: no file is made where there was none, and an existing
// one stays as it is.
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
  // The whole file is compared, not just the style, so a store that was opened for writing and
  // changed elsewhere would show too.
  const std::string before = ReadWholeFile(env_["LIMESIFTER_REGISTRY"]).value_or("");
  EXPECT_EQ(Host({"options", "--command", "LimeSifter03"}).exit_code, 1);
  EXPECT_EQ(ReadWholeFile(env_["LIMESIFTER_REGISTRY"]).value_or(""), before);
}

// Without a terminal: the option read and stored by the host itself, in the
// profile the dialog writes, and what the runs do with it.
TEST_F(HostEndToEndTest, OptionsShowAndSetWithoutTheDialog) {
  // Opens the store anew at each call and so reads what the host has really stored. No profile
  // gives nullopt, which is kept apart from a stored 0, just as the host prints "none" for one and
  // "off" for the other.
  auto style = [&](const std::string& command) -> std::optional<std::uint32_t> {
    posix::SqliteRegistry registry(env_["LIMESIFTER_REGISTRY"]);
    MyData data(registry);
    if (!data.ReadStyle(*posix::Utf8ToCp932(command))) return std::nullopt;
    return data.style;
  };
  struct Step {
    std::vector<std::string> args;  // after "options"
    std::string out;
    std::optional<std::uint32_t> style;  // of `command` afterwards
    std::string command = "ライムシフター";
  };
  // The steps build on one another and their order matters. LimeSifter05 still shows "none" while
  // the main command is on, and later shows "on" after the main command was set to off: neither
  // profile leaks into the other. Setting "on" twice leaves 1, so it is no toggle.
  const std::vector<Step> steps = {
      {{"--show"}, "none\n", std::nullopt},
      {{"--set", "off"}, "", 0},
      {{"--show"}, "off\n", 0},
      {{"--set=on"}, "", 1},
      {{"--show"}, "on\n", 1},
      {{"--set", "on"}, "", 1},
      {{"--command", "LimeSifter05", "--show"}, "none\n", std::nullopt,
       "LimeSifter05"},
      {{"--command", "LimeSifter05", "--set", "on"}, "", 1, "LimeSifter05"},
      {{"--set", "off"}, "", 0},
      {{"--command", "LimeSifter05", "--show"}, "on\n", 1, "LimeSifter05"},
  };
  for (const Step& step : steps) {
    std::vector<std::string> args = {"options"};
    args.insert(args.end(), step.args.begin(), step.args.end());
    HostResult r = Host(args);
    const std::string shown = ::testing::PrintToString(args);
    EXPECT_EQ(r.exit_code, 0) << shown << ": " << r.err;
    EXPECT_EQ(r.out, step.out) << shown;
    EXPECT_EQ(r.err, "") << shown;
    EXPECT_EQ(style(step.command), step.style) << shown;
  }

  // The other bits of a profile stay as they were.
  SetStyle("LimeSifter06", 0xF0);
  // The option is bit 0 alone: 0xF0 with it set is 0xF1, and clearing it gives 0xF0 back. A host
  // that stored a plain 1 or 0 would lose the four high bits.
  EXPECT_EQ(Host({"options", "--command", "LimeSifter06", "--set", "on"}).exit_code, 0);
  EXPECT_EQ(style("LimeSifter06"), 0xF1u);
  EXPECT_EQ(Host({"options", "--command", "LimeSifter06", "--show"}).out, "on\n");
  EXPECT_EQ(Host({"options", "--command", "LimeSifter06", "--set", "off"}).exit_code, 0);
  EXPECT_EQ(style("LimeSifter06"), 0xF0u);

  // The runs follow it: on removes the markers, and a profile means no
  // "failed to get mydata" message.
  for (const char* option : {"on", "off"}) {
    ASSERT_EQ(Host({"options", "--set", option}).exit_code, 0);
    fs::remove(Doc("marked-抽出.xdw"));
    HostResult run = Host({"run", Doc("marked.xdw")});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.ErrLines(), (std::vector<std::string>{"LimeSifter: Done."}));
    const std::string listing = Host({"show", Doc("marked-抽出.xdw")}).out;
    // Compares two truths: the marker is missing from the listing exactly when the option is "on".
    // One check thus serves both rounds of the loop.
    EXPECT_EQ(listing.find("[lime marker]") == std::string::npos,
              std::string(option) == "on") << option << ": " << listing;
  }

  // A store that cannot be used: said, exit 3, nothing printed.
  ASSERT_TRUE(WriteWholeFile(root_ + "/a-file", "not a folder"));
  // The store's folder is really a regular file, so opening fails with "Not a directory" for root
  // as well. A folder closed by its mode would not stop root.
  const std::string unusable = root_ + "/a-file/registry.sqlite3";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"options", "--show"},
        std::vector<std::string>{"options", "--set", "on"},
        std::vector<std::string>{"commands"}}) {
    HostResult r = Host(args, {{"LIMESIFTER_REGISTRY", unusable}});
    EXPECT_EQ(r.exit_code, 3) << args.back() << ": " << r.err;
    EXPECT_EQ(r.ErrLines(),
              (std::vector<std::string>{
                  "limesifter: the profile store cannot be read or written, or "
                  "another process holds it locked: " + unusable +
                  ": unable to open database file (Not a directory)"}))
        << args.back();
  }
}

// Looking at the options writes nothing: where there is no store, every
// command's option is unset, as before its first profile, and there is
// still no store afterwards; in a folder that does not exist yet, or one
// the user may not write into.
TEST_F(HostEndToEndTest, LookingAtTheOptionsMakesNoStore) {
  fs::create_directories(root_ + "/empty");
  fs::create_directories(root_ + "/read-only");
  // Closed by its mode alone, which does not bind root; the case that uses it is therefore marked
  // to run as a plain user.
  chmod((root_ + "/read-only").c_str(), 0555);
  const std::string unset_listing = "option: none\n";
  struct Case {
    std::string what;
    std::string store;
    std::string made;  // what must still not be there afterwards
    bool plain_user;
  };
  // For the folders not made yet, what is checked afterwards is the topmost one, config, and not
  // the store: making the folders and then no file would already be a trace.
  const Case cases[] = {
      {"an empty folder", root_ + "/empty/registry.sqlite3",
       root_ + "/empty/registry.sqlite3", false},
      {"folders not made yet", root_ + "/config/LimeSifter/registry.sqlite3",
       root_ + "/config", false},
      {"a read-only folder", root_ + "/read-only/registry.sqlite3",
       root_ + "/read-only/registry.sqlite3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::map<std::string, std::string> store = {
        {"LIMESIFTER_REGISTRY", c.store}};
    auto host = [&](const std::vector<std::string>& args) {
      std::optional<HostResult> r =
          c.plain_user ? AsPlainUser(args, store) : Host(args, store);
      // An ASSERT cannot stand in a lambda that returns a value, because it returns nothing. The
      // failure is recorded here, and the empty result lets the checks that follow run without
      // touching a missing one.
      EXPECT_TRUE(r) << "no plain user to run the host as";
      return r.value_or(HostResult{});
    };
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"options", "--show"},
          std::vector<std::string>{"options", "--command", "LimeSifter03",
                                   "--show"}}) {
      HostResult shown = host(args);
      EXPECT_EQ(shown.exit_code, 0) << shown.err;
      EXPECT_EQ(shown.out, "none\n");
      EXPECT_EQ(shown.err, "");
    }
    HostResult commands = host({"commands"});
    EXPECT_EQ(commands.exit_code, 0) << commands.err;
    // "finalize: 1" is the last of the plug-in's answers, and the option must stand right after
    // it. Searching for "option: none" alone would not show where it appears.
    EXPECT_NE(commands.out.find("\nfinalize: 1\n" + unset_listing),
              std::string::npos) << commands.out;
    EXPECT_FALSE(fs::exists(c.made));
  }
  // A run looks at its command's profile too.
  HostResult run = Host({"run", Doc("unmarked.xdw")},
                        {{"LIMESIFTER_REGISTRY", root_ + "/empty/registry.sqlite3"}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(fs::exists(root_ + "/empty/registry.sqlite3"));
  chmod((root_ + "/read-only").c_str(), 0755);
}

TEST_F(HostEndToEndTest, CommandsListsTheClonesWithTheirOptions) {
  auto listed = [&] {
    HostResult commands = Host({"commands"});
    EXPECT_EQ(commands.exit_code, 0) << commands.err;
    // What follows the plug-in's answers.
    const std::size_t at = commands.out.find("\nfinalize: 1\n");
    // 13 is the length of "\nfinalize: 1\n", both line breaks included, so the rest begins with
    // the option line; it must change with that text. If the text is missing, the whole output is
    // returned, and the failed comparison shows it.
    return at == std::string::npos ? commands.out : commands.out.substr(at + 13);
  };
  EXPECT_EQ(listed(), "option: none\n");
  ASSERT_EQ(Host({"clone"}).out, "LimeSifter00\n");
  ASSERT_EQ(Host({"clone"}).out, "LimeSifter01\n");
  ASSERT_EQ(Host({"clone"}).out, "LimeSifter02\n");
  ASSERT_EQ(Host({"release", "LimeSifter01"}).exit_code, 0);
  ASSERT_EQ(Host({"options", "--command", "LimeSifter02", "--set", "on"}).exit_code, 0);
  ASSERT_EQ(Host({"options", "--set", "off"}).exit_code, 0);
  // Slot 01 was released and leaves no line, and the others are not renumbered to close the gap.
  // LimeSifter00 is "off" because a new clone starts with style 0; the main command is listed
  // first, under "option" and without its name.
  EXPECT_EQ(listed(),
            "option: off\n"
            "clone: LimeSifter00 off\n"
            "clone: LimeSifter02 on\n");
  const std::string help = Host({"commands", "--help"}).out;
  EXPECT_NE(help.find("\"clone: NAME WORD\""), std::string::npos) << help;
}

// When the plug-in makes no clone the host looks at the store itself: all
// ten taken is one answer, a store that cannot be used another.
TEST_F(HostEndToEndTest, CloneTellsAFullStoreFromOneThatCannotBeUsed) {
  // Filled directly, slots 0 to 9, in a block of its own, so that the test's hold on the store has
  // ended before any host opens it.
  const std::string full_store = root_ + "/full.sqlite3";
  {
    posix::SqliteRegistry registry(full_store);
    MyData data(registry);
    for (int slot = 0; slot < 10; ++slot) {
      ASSERT_TRUE(data.WriteStyle("LimeSifter0" + std::to_string(slot)));
    }
  }
  ASSERT_TRUE(WriteWholeFile(root_ + "/a-file", "not a folder"));
  ASSERT_TRUE(
      WriteWholeFile(root_ + "/garbage.sqlite3", std::string(4096, 'x')));
  // A folder under the store's own name, unlike the case below a file: the path can be reached,
  // but what is there is no file to open.
  fs::create_directories(root_ + "/a-folder.sqlite3");

  struct Case {
    std::string what;
    std::string store;
    int status;
    std::string said;
  };
  // The common start of the four messages about an unusable store; the path and the reason follow.
  // The full store has its own wording and status 1, because it was read without trouble and
  // simply has no free name.
  const std::string unusable =
      "limesifter: no clone made: the profile store cannot be read or "
      "written, or another process holds it locked: ";
  fs::create_directories(root_ + "/read-only");
  chmod((root_ + "/read-only").c_str(), 0555);
  // The reason is the system's: SQLite's words, the file system's in
  // parentheses.
  const std::vector<Case> cases = {
      {"all ten taken", full_store, 1,
       "limesifter: no clone made: all ten clone names are taken"},
      {"below a file", root_ + "/a-file/registry.sqlite3", 3,
       unusable + root_ + "/a-file/registry.sqlite3" +
           ": unable to open database file (Not a directory)"},
      {"a folder", root_ + "/a-folder.sqlite3", 3,
       unusable + root_ + "/a-folder.sqlite3" +
           ": unable to open database file (Is a directory)"},
      {"not a database", root_ + "/garbage.sqlite3", 3,
       unusable + root_ + "/garbage.sqlite3: file is not a database"},
      // As a plain user: root may write into any folder.
      {"an unwritable folder", root_ + "/read-only/registry.sqlite3", 3,
       unusable + root_ + "/read-only/registry.sqlite3" +
           ": unable to open database file (Permission denied)"},
  };
  for (const Case& c : cases) {
    const std::map<std::string, std::string> store = {
        {"LIMESIFTER_REGISTRY", c.store}};
    // The case is picked by its description, so whoever rewords "an unwritable folder" must change
    // it here as well. Otherwise it would run through Host, and root would be allowed to write the
    // store.
    const std::optional<HostResult> clone =
        c.what == "an unwritable folder" ? AsPlainUser({"clone"}, store)
                                         : Host({"clone"}, store);
    ASSERT_TRUE(clone) << "no plain user to run the host as";
    EXPECT_EQ(clone->exit_code, c.status) << c.what << ": " << clone->err;
    EXPECT_EQ(clone->ErrLines(), (std::vector<std::string>{c.said})) << c.what;
    EXPECT_EQ(clone->out, "") << c.what;
  }
  chmod((root_ + "/read-only").c_str(), 0755);
  EXPECT_TRUE(fs::is_empty(root_ + "/read-only"));
  // The file that is no database must survive as it was: a refused store may belong to something
  // else and is not to be replaced by a new one.
  EXPECT_EQ(ReadWholeFile(root_ + "/garbage.sqlite3").value_or(""), std::string(4096, 'x'));
}

TEST_F(HostEndToEndTest, CloneSaysSoWhenAnotherProcessHoldsTheStore) {
  SetStyle("ライムシフター", 0);
  // The store is made first, so that there is one to lock, and the lock is then held by this
  // process while the host tries from another. ASSERT is needed: without the lock the clone would
  // simply succeed.
  posix::SqliteRegistry holder(env_["LIMESIFTER_REGISTRY"]);
  ASSERT_TRUE(holder.BeginExclusive());
  // The plug-in waits for the lock as long as its busy timeout, then gives up
  // (a short one here, so that the test does not wait out the default).
  HostResult clone =
      Host({"clone"}, {{"LIMESIFTER_REGISTRY_BUSY_TIMEOUT_MS", "200"}});
  // Let go before the checks, since the last one makes a clone and would be refused as well while
  // the lock is held. Its answer, LimeSifter00, also shows that the refused attempt used up no
  // slot.
  holder.EndExclusive();
  EXPECT_EQ(clone.exit_code, 3) << clone.err;
  EXPECT_EQ(clone.ErrLines(),
            (std::vector<std::string>{
                "limesifter: no clone made: the profile store cannot be read "
                "or written, or another process holds it locked: " +
                env_["LIMESIFTER_REGISTRY"] + ": database is locked"}));
  // Once it is free, the first slot is there to take.
  EXPECT_EQ(Host({"clone"}).out, "LimeSifter00\n");
}

}  // namespace
}  // namespace limesifter::testing
