// The document library the core tests run over — the stand-in library over
// the fake file system's files (FakeDocumentFiles), beneath the decorator —
// under the shared document library suite: the fake's files must serve the
// library as the system's files and files in memory do.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/standin/standin_instrumented_library.h"
#include "docuworks/standin/standin_library.h"
#include "docuworks/standin/standin_sketch.h"
#include "tests/contract/document_library_contract.h"
#include "tests/fakes/fake_document_files.h"
#include "tests/fakes/fake_file_system.h"

namespace limesifter::testing::contract {
namespace {

standin::SketchAnnotation SketchOf(const AnnotationSpec& a) {
  standin::SketchAnnotation sketch{a.type, a.fillColor, {}, ""};
  for (const AnnotationSpec& child : a.children) {
    sketch.children.push_back(SketchOf(child));
  }
  return sketch;
}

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
    standin::Sketch sketch;
    for (const PageSpec& page : pages) {
      standin::SketchPage sketch_page{page.content, {}};
      for (const AnnotationSpec& a : page.annotations) {
        sketch_page.annotations.push_back(SketchOf(a));
      }
      sketch.push_back(sketch_page);
    }
    files_.files[path] = standin::SketchText(sketch);
  }

  std::optional<std::vector<PageView>> ReadBack(const std::string& path) {
    auto file = files_.files.find(path);
    if (file == files_.files.end()) return std::nullopt;
    std::optional<standin::Sketch> sketch = standin::ReadSketch(file->second);
    if (!sketch) return std::nullopt;
    std::vector<PageView> views;
    for (const standin::SketchPage& page : *sketch) {
      PageView view{page.content, {}};
      for (const standin::SketchAnnotation& a : page.annotations) {
        view.types.push_back(a.type);
      }
      views.push_back(view);
    }
    return views;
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
