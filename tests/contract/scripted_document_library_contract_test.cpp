// The core tests' scripted document library over the fake file system,
// under the shared document library suite: what passes against the stand-in
// library must pass against the fake the core is tested with.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/contract/document_library_contract.h"
#include "tests/fakes/fake_file_system.h"
#include "tests/fakes/scripted_document_library.h"

namespace limesifter::testing::contract {
namespace {

// Gives the shared suite an environment whose documents live in a map. MakeDocument turns page
// specs into a FakeDocument stored in files_, documents_ works over that same file system, and
// ReadBack turns what is stored there into views, so neither set-up nor checks go through the
// library under test. Annotations nest, so FakeOf calls itself for each child and stops at one
// that has none.
FakeAnnotation FakeOf(const AnnotationSpec& a) {
  FakeAnnotation fake;
  fake.type = a.type;
  fake.fillColor = a.fillColor;
  for (const AnnotationSpec& child : a.children) {
    fake.children.push_back(FakeOf(child));
  }
  return fake;
}

class ScriptedEnv {
 public:
  ScriptedEnv() { files_.directories.insert(kScratch); }
  // Runs before the members are destroyed, so documents_ can still be asked what a test failed to
  // close.
  ~ScriptedEnv() {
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
    FakeDocument document;
    for (const PageSpec& page : pages) {
      FakePage fake{page.content, {}};
      for (const AnnotationSpec& a : page.annotations) {
        fake.annotations.push_back(FakeOf(a));
      }
      document.pages.push_back(fake);
    }
    files_.files[path] = document;
  }

  // nullopt means that no file is at the path; a document without pages gives an empty vector.
  // Types are those of the top-level annotations in stored order, children left out.
  std::optional<std::vector<PageView>> ReadBack(const std::string& path) {
    auto it = files_.files.find(path);
    if (it == files_.files.end()) return std::nullopt;
    std::vector<PageView> views;
    for (const FakePage& page : it->second.pages) {
      PageView view{page.content, {}};
      for (const FakeAnnotation& a : page.annotations) {
        view.types.push_back(a.type);
      }
      views.push_back(view);
    }
    return views;
  }

 private:
  static constexpr char kScratch[] = "C:\\scratch";
  FakeFileSystem files_;
  // Must stay below files_: members are built in declaration order, and this one is constructed
  // from it.
  ScriptedDocumentLibrary documents_{files_};
};

using ScriptedEnvs = ::testing::Types<ScriptedEnv>;
INSTANTIATE_TYPED_TEST_SUITE_P(contractScripted, DocumentLibraryContract,
                               ScriptedEnvs);

}  // namespace
}  // namespace limesifter::testing::contract
