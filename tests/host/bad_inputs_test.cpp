// Bad inputs and hostile surroundings, through the command-line host as a
// user meets them: files that are no document, or no file at all; huge
// numbers, bytes that are not UTF-8, 50 MB of content; unreadable files and
// read-only folders; names that a shell or an option parser could take
// apart; a disk that is full; two runs on one document at once. Each run
// must end within its time limit with a clear message, lose nothing (the
// source as it was, nothing left in TMP) and write a valid document or none;
// the host's listing of each file, too, ends in time with its answer.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/text/cp932.h"
#include "standin/standin_sketch.h"
#include "platform/posix/sqlite_registry.h"
#include "profile/my_data.h"
#include "tests/support/build_folder.h"
#include "tests/support/posix_process.h"
#include "tests/support/posix_scratch.h"
#include "tests/support/posix_whole_file.h"

namespace limesifter::testing {
namespace {

namespace fs = std::filesystem;

constexpr auto kRunLimit = std::chrono::seconds(20);
constexpr uid_t kUnprivileged = 65534;
constexpr char kOutputEnding[] = "-抽出.xdw";

// The failure messages of one document.
const std::vector<std::string> kNotADocument = {
    "指定されたファイルは正しいフォーマットではありません。",
    "Unexpected error: 選択された文書を開けませんでした。"};
const std::vector<std::string> kCannotOpen = {
    "指定されたファイルを開くことができません。",
    "Unexpected error: 選択された文書を開けませんでした。"};
const std::vector<std::string> kNotFound = {
    "指定されたファイルが見つかりません。",
    "Unexpected error: 選択された文書を開けませんでした。"};
const std::vector<std::string> kNoFailure = {};
const std::vector<std::string> kDoneOnly = {"LimeSifter: Done."};

// Standard error of a run over the document `name` (as given) that showed
// `failures`: each after the name, then "Done.".
std::vector<std::string> RunLines(const std::string& name,
                                  const std::vector<std::string>& failures) {
  std::vector<std::string> lines;
  for (const std::string& text : failures) {
    lines.push_back(name + ": LimeSifter: " + text);
  }
  lines.push_back("LimeSifter: Done.");
  return lines;
}

std::string OutputOf(const std::string& source) {
  return source.substr(0, source.rfind('.')) + kOutputEnding;
}

// A stand-in document of one page per content (JSON text), each with a
// lime marker unless its colour (JSON text too) is given.
std::string Document(const std::vector<std::string>& contents,
                     const std::string& colour = "12779421") {
  standin::Sketch pages;
  for (const std::string& content : contents) {
    standin::SketchAnnotation marker = standin::Note(std::nullopt);
    marker.attributes.push_back(
        {FILL_COLOR_ATTRIBUTE, standin::SketchValue::Json(colour)});
    pages.push_back({standin::SketchValue::Json(content), {marker}});
  }
  return standin::SketchText(pages);
}

// Pages of a valid document; nullopt when the file is none.
std::optional<std::size_t> PageCount(const fs::path& path) {
  std::optional<std::string> text = ReadWholeFile(path.string());
  if (!text) return std::nullopt;
  std::optional<standin::Sketch> pages = standin::ReadSketch(*text);
  if (!pages) return std::nullopt;
  return pages->size();
}

class HostBadInputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = scratch_.path();
    // Another user may have to reach everything below: the runs that show
    // what a plain user meets are made as one when we are root.
    fs::permissions(root_, fs::perms(0755));
    for (const char* dir : {"bin", "docs", "tmp", "registry"}) {
      fs::create_directory(root_ / dir);
      fs::permissions(root_ / dir, fs::perms(dir[0] == 'b' ? 0755 : 0777));
    }
    for (const char* file : {"limesifter", "LimeSifter.so", "xdwapi.so"}) {
      fs::copy_file(fs::path(BinaryDir()) / file, root_ / "bin" / file);
      fs::permissions(root_ / "bin" / file, fs::perms(0755));
    }
    // A profile, so that the runs' messages are the documents' own.
    registry_ = root_ / "registry" / "registry.sqlite3";
    {
      posix::SqliteRegistry registry(registry_.string());
      MyData data(registry);
      ASSERT_TRUE(data.WriteStyle(*posix::Utf8ToCp932("ライムシフター")));
    }
    fs::permissions(registry_, fs::perms(0666));
    ProcessResult sample = Host({"sample", "."});
    ASSERT_TRUE(sample.Exited(0)) << sample.Describe() << sample.err;
    marked_ = *ReadWholeFile((Docs() / "marked.xdw").string());
  }

  void TearDown() override {
    std::error_code error;
    EXPECT_TRUE(fs::is_empty(root_ / "tmp", error)) << "left in TMP";
  }

  fs::path Docs() const { return root_ / "docs"; }

  ProcessLaunch Launch(const std::vector<std::string>& args, bool unprivileged,
                   const std::string& name) const {
    ProcessLaunch launch;
    launch.argv = {(root_ / "bin" / "limesifter").string()};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    launch.env = EnvironmentWith(
        {"LIMESIFTER_REGISTRY=" + registry_.string(),
         "TMP=" + (root_ / "tmp").string()},
        {"TMPDIR", "LIMESIFTER_PLUGIN", "LIMESIFTER_STANDIN_FAULTS",
         "LIMESIFTER_STANDIN_TRACE"});
    launch.folder = Docs().string();
    launch.out_path = (root_ / (name + ".out")).string();
    launch.err_path = (root_ / (name + ".err")).string();
    if (unprivileged && ::geteuid() == 0) launch.user = kUnprivileged;
    return launch;
  }

  ProcessResult Host(const std::vector<std::string>& args,
                     bool unprivileged = false) const {
    return RunProcess(Launch(args, unprivileged, "host"), kRunLimit);
  }

  // Nothing beside the inputs but their outputs; no half-saved file.
  void ExpectOnlyInputsAndOutputs(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      EXPECT_EQ(name.find(".saving-"), std::string::npos) << name;
      EXPECT_NE(name.rfind("tmp", 0), 0u) << name;
    }
  }

  // Under /tmp: the runs made as another user reach it.
  ScratchFolder scratch_{"limesifter-bad-inputs", "/tmp"};
  fs::path root_;
  fs::path registry_;
  std::string marked_;  // the sample's marked.xdw, ten pages, three marked
};

// One file per case, run alone: a row for each outcome the plug-in can see
// of a file (no document; a document without a marker; a document whose
// marked pages are written, here a large one; a file that cannot be opened,
// of each kind; none there). What the stand-in library takes or refuses of a
// document's text is its own table's (tests/standin/).
struct BadFile {
  const char* name;
  // Makes the file in `docs` and answers the name to run the command on.
  std::function<std::string(const fs::path& docs)> make;
  std::vector<std::string> failures;  // the messages but "Done."
  int output_pages;  // -1: no output
  bool unprivileged = false;
};

std::string Plain(const fs::path& docs, const std::string& name,
                  const std::string& bytes) {
  EXPECT_TRUE(WriteWholeFile((docs / name).string(), bytes)) << name;
  return name;
}

const BadFile kBadFiles[] = {
    {"EmptyFile", [](const fs::path& d) { return Plain(d, "empty.xdw", ""); },
     kNotADocument, -1},
    // The lime colour plus 2^32: no 32-bit value, so it is not lime, and
    // nothing is cut down to one.
    {"ColourBeyond32Bits",
     [](const fs::path& d) {
       return Plain(d, "wide.xdw", Document({"\"p1\""}, "4307746717"));
     },
     kNoFailure, -1},
    {"FiftyMegabytesOfContent",
     [](const fs::path& d) {
       return Plain(d, "large.xdw",
                    Document({"\"" + std::string(50u << 20, 'x') + "\"", "\"p2\""}));
     },
     kNoFailure, 2},
    {"Directory",
     [](const fs::path& d) {
       fs::create_directory(d / "folder.xdw");
       return std::string("folder.xdw");
     },
     kCannotOpen, -1},
    {"Fifo",
     [](const fs::path& d) {
       ::mkfifo((d / "pipe.xdw").c_str(), 0644);
       return std::string("pipe.xdw");
     },
     kCannotOpen, -1},
    {"LinkToDevice",
     [](const fs::path& d) {
       fs::create_symlink("/dev/zero", d / "zero.xdw");
       return std::string("zero.xdw");
     },
     kCannotOpen, -1},
    {"DanglingLink",
     [](const fs::path& d) {
       fs::create_symlink(d / "nowhere.xdw", d / "dangling.xdw");
       return std::string("dangling.xdw");
     },
     kNotFound, -1},
    {"UnreadableFile",
     [](const fs::path& d) {
       fs::copy_file(d / "marked.xdw", d / "secret.xdw");
       fs::permissions(d / "secret.xdw", fs::perms::none);
       return std::string("secret.xdw");
     },
     kCannotOpen, -1, true},
};

class HostBadFileTest : public HostBadInputsTest,
                        public ::testing::WithParamInterface<BadFile> {};

TEST_P(HostBadFileTest, ClearMessageAndNothingLost) {
  const BadFile& c = GetParam();
  const std::string name = c.make(Docs());
  const fs::path source = Docs() / name;
  // Only a regular file is read back: a pipe would wait for a writer.
  const bool regular = fs::is_regular_file(fs::symlink_status(source));
  const std::optional<std::string> before =
      regular ? ReadWholeFile(source.string()) : std::nullopt;
  ProcessResult run = Host({"run", "--", name}, c.unprivileged);
  // A document that failed fails the run.
  ASSERT_TRUE(run.Exited(c.failures.empty() ? 0 : 1))
      << run.Describe() << "\n" << run.err;
  EXPECT_EQ(Lines(run.err), RunLines(name, c.failures));
  if (regular) {
    EXPECT_EQ(ReadWholeFile(source.string()), before) << "the source changed";
  }
  const fs::path output = Docs() / OutputOf(name);
  if (c.output_pages < 0) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(output))) << "an output was written";
  } else {
    EXPECT_EQ(PageCount(output), static_cast<std::size_t>(c.output_pages));
  }
  ExpectOnlyInputsAndOutputs(Docs());
}

// The same files listed by show: a document is printed, anything else
// refused with its name at once (a pipe is not waited for).
TEST_P(HostBadFileTest, ShowPrintsOrRefusesAtOnce) {
  const BadFile& c = GetParam();
  const std::string name = c.make(Docs());
  ProcessResult show = Host({"show", "--", name}, c.unprivileged);
  const bool document = c.failures.empty();
  ASSERT_TRUE(show.Exited(document ? 0 : 1)) << show.Describe() << "\n" << show.err;
  if (document) {
    EXPECT_EQ(show.out.rfind(name + ": ", 0), 0u) << show.out.substr(0, 200);
  } else {
    const std::vector<std::string> err = Lines(show.err);
    ASSERT_EQ(err.size(), 1u) << show.err;
    EXPECT_EQ(err[0].rfind("limesifter: " + name + ": ", 0), 0u) << err[0];
    EXPECT_EQ(show.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostBadFileTest, ::testing::ValuesIn(kBadFiles),
    [](const ::testing::TestParamInfo<BadFile>& info) { return info.param.name; });

// The folder cannot take the output: the first marked page cannot be
// extracted beside the source, which says where it was to go.
TEST_F(HostBadInputsTest, ReadOnlyFolder) {
  const fs::path folder = Docs() / "locked";
  fs::create_directory(folder);
  ASSERT_TRUE(WriteWholeFile((folder / "marked.xdw").string(), marked_));
  fs::permissions(folder, fs::perms(0555));
  ProcessResult run = Host({"run", "--", "locked/marked.xdw"}, true);
  ASSERT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_EQ(Lines(run.err),
            RunLines("locked/marked.xdw",
                     {"指定されたファイルを開くことができません。",
                      "Unexpected error: 付箋の付いたページを、"
                      "locked/marked-抽出.xdwという名前で取り出すのに失敗."}));
  EXPECT_EQ(ReadWholeFile((folder / "marked.xdw").string()), marked_);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The output's name is taken by a link to someone else's file: the
// extraction refuses it and the file it points to stays as it was.
TEST_F(HostBadInputsTest, OutputNameTakenByALink) {
  ASSERT_TRUE(WriteWholeFile((root_ / "victim.txt").string(), "keep me\n"));
  fs::create_symlink(root_ / "victim.txt", Docs() / "marked-抽出.xdw");
  ProcessResult run = Host({"run", "--", "marked.xdw"});
  ASSERT_TRUE(run.Exited(1)) << run.Describe();
  EXPECT_EQ(Lines(run.err),
            RunLines("marked.xdw",
                     {"指定されたファイルはすでに存在します。",
                      "Unexpected error: 付箋の付いたページを、"
                      "marked-抽出.xdwという名前で取り出すのに失敗."}));
  EXPECT_EQ(ReadWholeFile((root_ / "victim.txt").string()), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(Docs() / "marked-抽出.xdw"));
}

// Blanks, quotes, a newline and leading dashes are parts of a name, after
// "--" as anywhere: each document gets its output under its own name.
TEST_F(HostBadInputsTest, NamesThatLookLikeSomethingElse) {
  const std::vector<std::string> names = {
      "with blanks.xdw", "it's \"quoted\".xdw", "new\nline.xdw", "-n.xdw",
      "--help.xdw",      "* and ?.xdw",         "$(true).xdw"};
  for (const std::string& name : names) {
    ASSERT_TRUE(WriteWholeFile((Docs() / name).string(), marked_)) << name;
  }
  std::vector<std::string> args = {"run", "--"};
  args.insert(args.end(), names.begin(), names.end());
  ProcessResult run = Host(args);
  ASSERT_TRUE(run.Exited(0)) << run.Describe() << run.err;
  EXPECT_EQ(Lines(run.err), kDoneOnly);
  for (const std::string& name : names) {
    EXPECT_EQ(PageCount(Docs() / OutputOf(name)), 3u) << name;
    EXPECT_EQ(ReadWholeFile((Docs() / name).string()), marked_) << name;
  }
}

// Without "--" a leading dash is an option: refused before anything runs.
TEST_F(HostBadInputsTest, LeadingDashWithoutSeparatorIsRefused) {
  ASSERT_TRUE(WriteWholeFile((Docs() / "-n.xdw").string(), marked_));
  ProcessResult run = Host({"run", "-n.xdw"});
  EXPECT_TRUE(run.Exited(2)) << run.Describe();
  EXPECT_EQ(Lines(run.err),
            (std::vector<std::string>{
                "limesifter: unknown option '-n.xdw' (see limesifter run --help)"}));
  EXPECT_FALSE(fs::exists(Docs() / "-n-抽出.xdw"));
}

// Two runs on one document at once: one writes the output, the other finds
// its name taken; neither waits for the other, and the output is whole.
TEST_F(HostBadInputsTest, TwoRunsOnOneDocumentAtOnce) {
  ChildProcess first(Launch({"run", "--", "marked.xdw"}, false, "first"));
  ChildProcess second(Launch({"run", "--", "marked.xdw"}, false, "second"));
  const ProcessResult a = first.Wait(kRunLimit);
  const ProcessResult b = second.Wait(kRunLimit);
  const std::vector<std::string> taken =
      RunLines("marked.xdw", {"指定されたファイルはすでに存在します。",
                              "Unexpected error: 付箋の付いたページを、"
                              "marked-抽出.xdwという名前で取り出すのに失敗."});
  const std::vector<std::string> got_a = Lines(a.err);
  const std::vector<std::string> got_b = Lines(b.err);
  EXPECT_TRUE((got_a == kDoneOnly && got_b == taken) ||
              (got_a == taken && got_b == kDoneOnly))
      << a.err << "--\n" << b.err;
  // The one that found the name taken failed.
  EXPECT_TRUE(a.Exited(got_a == taken ? 1 : 0)) << a.Describe();
  EXPECT_TRUE(b.Exited(got_b == taken ? 1 : 0)) << b.Describe();
  EXPECT_EQ(PageCount(Docs() / "marked-抽出.xdw"), 3u);
  EXPECT_EQ(ReadWholeFile((Docs() / "marked.xdw").string()), marked_);
  ExpectOnlyInputsAndOutputs(Docs());
}

// show and sample say why in the system's words when a file cannot be read
// or written.
TEST_F(HostBadInputsTest, ShowAndSampleGiveTheSystemsReason) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& docs)> make;
    std::vector<std::string> args;
    bool unprivileged;
    std::string said;
  };
  const Case cases[] = {
      {"show a folder",
       [](const fs::path& d) { fs::create_directory(d / "folder.xdw"); },
       {"show", "folder.xdw"}, false,
       "limesifter: folder.xdw: cannot be read: Is a directory"},
      {"show a missing file", [](const fs::path&) {}, {"show", "missing.xdw"},
       false, "limesifter: missing.xdw: cannot be read: No such file or directory"},
      {"show an unreadable file",
       [](const fs::path& d) {
         fs::copy_file(d / "marked.xdw", d / "secret.xdw");
         fs::permissions(d / "secret.xdw", fs::perms::none);
       },
       {"show", "secret.xdw"}, true,
       "limesifter: secret.xdw: cannot be read: Permission denied"},
      {"sample over a folder",
       [](const fs::path& d) { fs::create_directories(d / "out" / "marked.xdw"); },
       {"sample", "out"}, false,
       "limesifter: cannot write out/marked.xdw: Is a directory"},
      {"sample into a read-only folder",
       [](const fs::path& d) {
         fs::create_directory(d / "locked");
         fs::permissions(d / "locked", fs::perms(0555));
       },
       {"sample", "locked"}, true,
       "limesifter: cannot write locked/marked.xdw: Permission denied"},
  };
  for (const Case& c : cases) {
    c.make(Docs());
    ProcessResult r = Host(c.args, c.unprivileged);
    EXPECT_TRUE(r.Exited(1)) << c.what << ": " << r.Describe();
    EXPECT_EQ(Lines(r.err), (std::vector<std::string>{c.said})) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// A disk that is full, in a mount namespace of its own (a plain user's in a
// user namespace of its own too): the documents' folder on a full file
// system, then TMP on one. What the small disk held is copied out before the
// namespace, and the mount, go.
class HostFullDiskTest : public HostBadInputsTest {
 protected:
  void SetUp() override {
    HostBadInputsTest::SetUp();
    unshare_ = {"/usr/bin/unshare", "-m"};
    if (::geteuid() != 0) unshare_.insert(unshare_.begin() + 1, "-r");
    ProcessLaunch probe = Launch({}, false, "probe");
    probe.argv = unshare_;
    for (const char* arg : {"/bin/sh", "-c", "mount -t tmpfs tmpfs \"$0\""}) {
      probe.argv.push_back(arg);
    }
    probe.argv.push_back((root_ / "tmp").string());
    if (!RunProcess(probe, kRunLimit).Exited(0)) {
      GTEST_SKIP() << "no small disk of our own can be mounted here "
                      "(unshare -m, or -r -m for a plain user, was refused)";
    }
    fs::create_directory(Kept());
  }

  // What the small disk held when the run ended, but the filling.
  fs::path Kept() const { return root_ / "kept"; }

  // Mounts a small tmpfs at `disk`, runs `prepare` (shell), fills the disk,
  // runs the host with `args`, then copies the disk's files into Kept().
  ProcessResult RunOnFullDisk(const fs::path& disk, const std::string& prepare,
                              const std::vector<std::string>& args) {
    const std::string script =
        "set -e; disk=$1; kept=$2; shift 2; "
        "mount -t tmpfs -o size=256k tmpfs \"$disk\"; " + prepare + "; "
        "dd if=/dev/zero of=\"$disk/.fill\" bs=4k 2>/dev/null || true; "
        "set +e; \"$@\"; status=$?; "
        "rm -f \"$disk/.fill\"; cp -a \"$disk/.\" \"$kept/\"; exit $status";
    ProcessLaunch launch = Launch(args, false, "full");
    std::vector<std::string> argv = unshare_;
    for (const std::string& arg : {std::string("/bin/sh"), std::string("-c"),
                                   script, std::string("sh"), disk.string(),
                                   Kept().string()}) {
      argv.push_back(arg);
    }
    argv.insert(argv.end(), launch.argv.begin(), launch.argv.end());
    launch.argv = argv;
    return RunProcess(launch, kRunLimit);
  }

  std::vector<std::string> unshare_;
};

TEST_F(HostFullDiskTest, DocumentsFolderFull) {
  const fs::path disk = Docs() / "full";
  fs::create_directory(disk);
  ProcessResult run = RunOnFullDisk(
      disk, "cp marked.xdw full/marked.xdw", {"run", "--", "full/marked.xdw"});
  ASSERT_TRUE(run.Exited(1)) << run.Describe() << run.err;
  EXPECT_EQ(Lines(run.err),
            RunLines("full/marked.xdw",
                     {"エラーが発生しました。",
                      "Unexpected error: 付箋の付いたページを、"
                      "full/marked-抽出.xdwという名前で取り出すのに失敗."}));
  // The source as it was, and no part of an output left on the disk.
  EXPECT_EQ(ReadWholeFile((Kept() / "marked.xdw").string()), marked_);
  EXPECT_EQ(std::distance(fs::directory_iterator(Kept()), fs::directory_iterator()), 1);
}

TEST_F(HostFullDiskTest, TemporaryFolderFull) {
  ProcessResult run =
      RunOnFullDisk(root_ / "tmp", "true", {"run", "--", "marked.xdw"});
  ASSERT_TRUE(run.Exited(1)) << run.Describe() << run.err;
  // The first marked page goes straight to the output; the next cannot
  // travel through TMP. Whether the run's private folder could still be
  // made there decides whether the library had its say as well.
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(),
            "marked.xdw: LimeSifter: Unexpected error: failed to get page.");
  EXPECT_EQ(lines.back(), "LimeSifter: Done.");
  EXPECT_LE(lines.size(), 3u);
  EXPECT_EQ(PageCount(Docs() / "marked-抽出.xdw"), 1u);
  EXPECT_EQ(ReadWholeFile((Docs() / "marked.xdw").string()), marked_);
  EXPECT_TRUE(fs::is_empty(Kept())) << "left in the full TMP";
  ExpectOnlyInputsAndOutputs(Docs());
}

}  // namespace
}  // namespace limesifter::testing
