// A document library over the fake file system that can fail any call with
// any code, logs every call and knows which handles are still open.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/document_library.h"
#include "tests/fakes/fake_file_system.h"

namespace limesifter::testing {

class ScriptedDocumentLibrary final : public DocumentLibrary {
 public:
  explicit ScriptedDocumentLibrary(FakeFileSystem& files) : files_(files) {}

  // The `nth` call (from 1) of `operation` answers `code` and does nothing.
  void FailCall(const std::string& operation, int nth, DwResult code);
  // Every call of `operation` from the `nth` on fails with `code`.
  void FailFrom(const std::string& operation, int nth, DwResult code);

  // One line per call: "DwExtractPage page=2 path=C:\docs\a-抽出.xdw -> 0".
  const std::vector<std::string>& Log() const { return log_; }
  // The log lines of the given operations only, without results.
  std::vector<std::string> Calls(const std::vector<std::string>& ops) const;
  int CallCount(const std::string& operation) const;
  // Paths of the documents still open.
  std::vector<std::string> OpenDocuments() const;

  DwResult DwOpenDocument(const char* path, DwDocument* document,
                          DwOpenMode* mode) override;
  DwResult DwCloseDocument(DwDocument document, void* reserved) override;
  DwResult DwGetDocumentInfo(DwDocument document,
                             DwDocumentInfo* info) override;
  DwResult DwGetPageInfo(DwDocument document, std::int32_t page,
                         DwPageInfo* info) override;
  DwResult DwExtractPage(DwDocument document, std::int32_t page,
                         const char* path, void* reserved) override;
  DwResult DwSaveDocument(DwDocument document, void* reserved) override;
  DwResult DwGetAnnotationInfo(DwDocument document, std::int32_t page,
                               DwAnnotation parent, std::int32_t index,
                               DwAnnotationInfo* info, void* reserved) override;
  DwResult DwGetAnnotationAttribute(DwAnnotation annotation, const char* name,
                                    void* buffer, std::int32_t size,
                                    void* reserved) override;
  DwResult DwRemoveAnnotation(DwDocument document, DwAnnotation annotation,
                              void* reserved) override;
  DwResult DwInsertDocument(DwDocument document, std::int32_t position,
                            const char* path, void* reserved) override;

 private:
  // The handles of one list of annotations and of their children, beside the
  // annotations themselves. As the library does, every annotation gets its
  // handle when its document is opened (or its page inserted) and keeps it
  // while the document is open, whatever is removed or inserted around it.
  struct HandleTree {
    DwAnnotation handle;
    std::vector<HandleTree> children;
  };
  struct OpenDocument {
    std::string path;
    bool editable;
    FakeDocument document;
    std::vector<std::vector<HandleTree>> handles;  // one list per page
  };
  // Where an annotation is: its document, page (from 0) and the indices
  // (from 0) from the page's top level down to it.
  struct Location {
    DwDocument document;
    std::size_t page;
    std::vector<std::size_t> indices;
  };

  // Counts the call; answers the scripted failure code, or 0.
  DwResult Scripted(const std::string& operation);
  DwResult Record(const std::string& line, DwResult result);
  OpenDocument* Find(DwDocument document);
  std::vector<HandleTree> NewHandles(
      const std::vector<FakeAnnotation>& annotations);
  // The open annotation with that handle; nullopt when no open document
  // holds it.
  std::optional<Location> Locate(DwAnnotation handle) const;
  FakeAnnotation& AnnotationAt(const Location& at);
  HandleTree& HandlesAt(const Location& at);

  FakeFileSystem& files_;
  std::map<DwDocument, OpenDocument> open_;
  std::map<std::string, int> counts_;
  std::map<std::pair<std::string, int>, DwResult> failures_;
  std::map<std::string, std::pair<int, DwResult>> failures_from_;
  std::vector<std::string> log_;
  DwDocument next_document_ = 1;
  DwAnnotation next_annotation_ = 1000;
};

}  // namespace limesifter::testing
