// The document library the core tests run over — the stand-in library over
// the fake file system's files (FakeDocumentFiles), beneath the decorator —
// under the shared document library suite: the fake's files must serve the
// library as the system's files and files in memory do.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "standin/standin_instrumented_library.h"
#include "standin/standin_library.h"
#include "tests/contract/document_library_contract.h"
#include "tests/contract/standin_document_text.h"
#include "tests/fakes/fake_document_files.h"
#include "tests/fakes/fake_file_system.h"

namespace limesifter::testing::contract {
namespace {

// The fake's files hold the texts as they are: contents stay as given.
std::string AsItIs(const std::string& text) { return text; }

class CoreDocumentsEnv {
 public:
  CoreDocumentsEnv() { files_.directories.insert(kScratch); }
  ~CoreDocumentsEnv() {
    EXPECT_TRUE(documents_.OpenDocuments().empty()) << "documents left open";
  }

  DocumentLibrary& library() { return documents_; }

  std::string PathFor(const std::string& name) {
    return std::string(kScratch) + "\\" + name;
  }
  std::string PathInMissingFolder(const std::string& name) {
    return std::string(kScratch) + "\\missing\\" + name;
  }

  void MakeDocument(const std::string& path,
                    const std::vector<PageSpec>& pages) {
    files_.files[path] = StandinDocumentText(pages, AsItIs);
  }

  std::optional<std::vector<PageView>> ReadBack(const std::string& path) {
    std::optional<std::string> text = FileBytes(path);
    if (!text) return std::nullopt;
    return StandinPageViews(*text, AsItIs);
  }
  std::optional<std::string> FileBytes(const std::string& path) {
    auto file = files_.files.find(path);
    if (file == files_.files.end()) return std::nullopt;
    return file->second;
  }

 private:
  static constexpr char kScratch[] = "C:\\scratch";
  FakeFileSystem files_;
  FakeDocumentFiles document_files_{files_};
  standin::StandinDocumentLibrary library_{document_files_};
  standin::InstrumentedDocumentLibrary documents_{library_};
};

using CoreDocumentsEnvs = ::testing::Types<CoreDocumentsEnv>;
INSTANTIATE_TYPED_TEST_SUITE_P(CoreDocumentsContract,
                               DocumentLibraryContract, CoreDocumentsEnvs);

}  // namespace
}  // namespace limesifter::testing::contract
