// A save replaces only the file that was opened. Whatever took the
// document's name, or its folder's, between the opening and the save is left
// as it is, and the save says so: 0x80070050, or 0x80070002 when nothing has
// the name any more. Through the exported functions, over a fresh folder.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/api_document_library.h"
#include "tests/standin/standin_test_support.h"
#include "tests/support/posix_process.h"

namespace limesifter::standin::testing {
namespace {

namespace fs = std::filesystem;

constexpr DwResult kOk = 0;
constexpr char kKeep[] = "someone else's file\n";

Sketch TwoPages() { return {{"one", {LimeNote()}}, {"two"}}; }

// The document in the file; an empty one when there is none.
SketchDocument Read(const std::string& path) {
  return ReadDocument(path).value_or(SketchDocument{});
}

// Names ending in ".saving-" and six characters, anywhere below `root`.
std::vector<std::string> WorkingFiles(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.path().filename().string().find(".saving-") != std::string::npos) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

// The documents' folder `docs` holds `out.xdw`, opened for editing and
// changed; what the case does to it comes before the save.
class StandinSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(Docs().c_str(), 0755), 0);
    path_ = WriteDocument(dir_, "docs/out.xdw", TwoPages());
    original_ = *ReadWholeFile(path_);
    document_ = Open(path_);
    ASSERT_NE(document_, 0u);
    Change();
  }
  void TearDown() override {
    if (document_ != 0) api_.DwCloseDocument(document_, nullptr);
    EXPECT_EQ(WorkingFiles(dir_.path()), std::vector<std::string>{});
  }

  std::string Docs() const { return dir_.File("docs"); }
  DwDocument Open(const std::string& path) {
    DwOpenMode mode;
    mode.access = kOpenForEditing;
    DwDocument document = 0;
    EXPECT_EQ(api_.DwOpenDocument(path.c_str(), &document, &mode), kOk);
    return document;
  }
  // Drops the first page's marker: a save has something to write.
  void Change() {
    DwAnnotationInfo info;
    ASSERT_EQ(api_.DwGetAnnotationInfo(document_, 1, 0, 1, &info, nullptr), kOk);
    ASSERT_EQ(api_.DwRemoveAnnotation(document_, info.handle, nullptr), kOk);
  }
  std::size_t Markers(const std::string& path) {
    SketchDocument document = Read(path);
    return document.pages.empty() ? 0 : document.pages[0].annotations.size();
  }

  ScratchFolder dir_;
  ApiDocumentLibrary api_;
  std::string path_;
  std::string original_;
  DwDocument document_ = 0;
};

struct Swap {
  const char* name;
  // Done between the opening and the save, in the scratch folder `root`.
  std::function<void(const std::string& root)> make;
  DwResult expected;
  // Where someone else's file must be found as it was ("" for none), and
  // where the opened file must still be, unchanged ("" for nowhere).
  const char* kept;
  const char* original;
};

void PrintTo(const Swap& c, std::ostream* out) { *out << c.name; }

// A shell's script run in `root`, with a time limit.
void Shell(const std::string& root, const std::string& script) {
  limesifter::testing::ProcessLaunch launch;
  launch.argv = {"/bin/sh", "-c", script};
  launch.env = limesifter::testing::EnvironmentWith({});
  launch.folder = root;
  // Its output is kept out of `root`, whose names the cases check.
  ScratchFolder output("standin-shell");
  launch.out_path = output.File("out");
  launch.err_path = output.File("err");
  const limesifter::testing::ProcessResult run =
      limesifter::testing::RunProcess(launch, std::chrono::seconds(60));
  ASSERT_TRUE(run.Exited(0)) << script << ": " << run.Describe() << "\n"
                             << run.err;
}

const Swap kSwaps[] = {
    {"AnotherFileRenamedOverIt",
     [](const std::string& r) {
       ASSERT_TRUE(WriteWholeFile(r + "/docs/new.xdw", kKeep));
       Shell(r, "mv docs/out.xdw moved.xdw && mv docs/new.xdw docs/out.xdw");
     },
     kDwFileExists, "docs/out.xdw", "moved.xdw"},
    {"ALinkToAnotherFile",
     [](const std::string& r) {
       ASSERT_TRUE(WriteWholeFile(r + "/victim.txt", kKeep));
       Shell(r, "rm docs/out.xdw && ln -s ../victim.txt docs/out.xdw");
     },
     kDwFileExists, "victim.txt", ""},
    {"ALinkToItselfFromElsewhere",
     [](const std::string& r) {
       Shell(r, "mv docs/out.xdw moved.xdw && ln -s ../moved.xdw docs/out.xdw");
     },
     kDwFileExists, "", "moved.xdw"},
    {"AHardLinkToAnotherFile",
     [](const std::string& r) {
       ASSERT_TRUE(WriteWholeFile(r + "/victim.txt", kKeep));
       Shell(r, "rm docs/out.xdw && ln victim.txt docs/out.xdw");
     },
     kDwFileExists, "victim.txt", ""},
    {"TheFolderForALinkToAnother",
     [](const std::string& r) {
       Shell(r, "mv docs docs.moved && mkdir other && ln -s other docs");
       ASSERT_TRUE(WriteWholeFile(r + "/other/out.xdw", kKeep));
     },
     kDwFileExists, "other/out.xdw", "docs.moved/out.xdw"},
    {"TheFolderForAnother",
     [](const std::string& r) {
       Shell(r, "mv docs docs.moved && mkdir docs");
       ASSERT_TRUE(WriteWholeFile(r + "/docs/out.xdw", kKeep));
     },
     kDwFileExists, "docs/out.xdw", "docs.moved/out.xdw"},
    {"TheFileRemoved",
     [](const std::string& r) { Shell(r, "rm docs/out.xdw"); },
     kDwFileNotFound, "", ""},
    {"TheFolderMovedAway",
     [](const std::string& r) { Shell(r, "mv docs docs.moved"); },
     kDwFileNotFound, "", "docs.moved/out.xdw"},
};

class StandinSaveSwapTest : public StandinSaveTest,
                            public ::testing::WithParamInterface<Swap> {};

TEST_P(StandinSaveSwapTest, LeavesWhatTookTheNameAlone) {
  const Swap& c = GetParam();
  c.make(dir_.path());
  EXPECT_EQ(api_.DwSaveDocument(document_, nullptr), c.expected);
  if (*c.kept) {
    EXPECT_EQ(ReadWholeFile(dir_.File(c.kept)), kKeep) << c.kept;
  }
  if (*c.original) {
    EXPECT_EQ(ReadWholeFile(dir_.File(c.original)), original_) << c.original;
  }
  if (c.expected == kDwFileNotFound) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(path_))) << "a file was made";
  }
  // The change is still there, to be saved elsewhere or dropped.
  DwDocumentInfo info;
  EXPECT_EQ(api_.DwGetDocumentInfo(document_, &info), kOk);
  EXPECT_EQ(info.pageCount, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, StandinSaveSwapTest, ::testing::ValuesIn(kSwaps),
                         [](const auto& info) { return info.param.name; });

// What the save itself put there is what the next save replaces; so is a
// file that kept its name however its folder was reached.
TEST_F(StandinSaveTest, ReplacesTheFileItOpenedAndThenTheOneItWrote) {
  ASSERT_EQ(api_.DwSaveDocument(document_, nullptr), kOk);
  EXPECT_EQ(Markers(path_), 0u);
  ASSERT_EQ(api_.DwSaveDocument(document_, nullptr), kOk);

  // Opened through a linked folder: the save goes through it as well.
  ASSERT_EQ(::symlink(Docs().c_str(), dir_.File("alias").c_str()), 0);
  DwDocument aliased = Open(dir_.File("alias/out.xdw"));
  ASSERT_EQ(api_.DwInsertDocument(aliased, 1, path_.c_str(), nullptr), kOk);
  EXPECT_EQ(api_.DwSaveDocument(aliased, nullptr), kOk);
  EXPECT_EQ(Read(path_).pages.size(), 4u);
  EXPECT_EQ(api_.DwCloseDocument(aliased, nullptr), kOk);
  // The first handle's file is no longer the one at the name.
  EXPECT_EQ(api_.DwSaveDocument(document_, nullptr), kDwFileExists);
  EXPECT_EQ(Read(path_).pages.size(), 4u);
}

// A relative path is taken against the current folder of each call: a save
// after the folder changed finds another file under that name, and leaves it.
TEST_F(StandinSaveTest, RelativePathInAnotherCurrentFolder) {
  const std::string here = fs::current_path().string();
  ASSERT_EQ(::chdir(Docs().c_str()), 0);
  DwDocument relative = Open("out.xdw");
  ASSERT_EQ(::mkdir(dir_.File("elsewhere").c_str(), 0755), 0);
  ASSERT_TRUE(WriteWholeFile(dir_.File("elsewhere/out.xdw"), kKeep));
  ASSERT_EQ(::chdir(dir_.File("elsewhere").c_str()), 0);
  const DwResult saved = api_.DwSaveDocument(relative, nullptr);
  ASSERT_EQ(::chdir(here.c_str()), 0);
  EXPECT_EQ(saved, kDwFileExists);
  EXPECT_EQ(ReadWholeFile(dir_.File("elsewhere/out.xdw")), kKeep);
  EXPECT_EQ(api_.DwCloseDocument(relative, nullptr), kOk);
}

// A neighbour swaps the document's name with another file's as fast as it
// can while saves go on: each save either lands or says the name was taken,
// and the other file is never lost.
TEST_F(StandinSaveTest, ANeighbourSwappingNamesLosesNothing) {
  const std::string other = Docs() + "/other.txt";
  ASSERT_TRUE(WriteWholeFile(other, kKeep));
  if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, other.c_str(),
                  RENAME_EXCHANGE) != 0 ||
      ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, other.c_str(),
                  RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "this file system cannot swap two names: "
                 << std::strerror(errno);
  }
  std::atomic<bool> stop{false};
  std::thread neighbour([&] {
    // Pauses of differing lengths, so that saves also get past their looks.
    for (unsigned i = 0; !stop; ++i) {
      ::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, other.c_str(),
                  RENAME_EXCHANGE);
      std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 20));
    }
  });
  int landed = 0;
  int refused = 0;
  for (int i = 0; i < 400; ++i) {
    DwResult r = api_.DwSaveDocument(document_, nullptr);
    if (r == kOk) ++landed;
    if (r == kDwFileExists) ++refused;
    ASSERT_TRUE(r == kOk || r == kDwFileExists) << std::hex << r;
  }
  stop = true;
  neighbour.join();
  int others = 0;
  for (const auto& entry : fs::recursive_directory_iterator(dir_.path())) {
    if (entry.is_regular_file() && ReadWholeFile(entry.path().string()) == kKeep) {
      ++others;
    }
  }
  EXPECT_EQ(others, 1) << landed << " saves landed, " << refused << " refused";
  // A save that found the other file in its place may have had to leave a
  // file under its working name; whatever it left is not the other file.
  for (const std::string& left : WorkingFiles(dir_.path())) {
    EXPECT_NE(ReadWholeFile(left), kKeep);
    ::unlink(left.c_str());
  }
}

}  // namespace
}  // namespace limesifter::standin::testing
