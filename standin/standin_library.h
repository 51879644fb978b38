// The stand-in document library in-process: a DocumentLibrary whose
// documents are stand-in files, read whole into an IndexedDocument when
// opened and written back on save, through a DocumentFiles (the system's
// files, or files in memory). xdwapi's exported functions are this library
// behind an InstrumentedDocumentLibrary; tests can make their own.
//
// Document handles count up from 1 and annotation handles from 100001, per
// library; neither is given out twice. An annotation keeps its handle while
// its document is open, whatever is removed or inserted around it. Every
// call takes one lock, answers failures as result codes (never exceptions)
// and changes nothing when it fails. Once a cancellation given to it is
// requested, every call but DwCloseDocument answers kDwCancelled.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/document_library.h"
#include "standin/standin_files.h"

namespace limesifter::standin {

// Kept apart from document handles, so that one kind passed for the other
// names nothing.
constexpr DwAnnotation kFirstAnnotationHandle = 100001;

class StandinDocumentLibrary final : public DocumentLibrary {
 public:
  // `files` and `cancellation` must outlive the library.
  explicit StandinDocumentLibrary(DocumentFiles& files,
                                  const Cancellation* cancellation = nullptr);
  ~StandinDocumentLibrary() override;
  StandinDocumentLibrary(const StandinDocumentLibrary&) = delete;
  StandinDocumentLibrary& operator=(const StandinDocumentLibrary&) = delete;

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

  // How many documents are open now.
  std::size_t OpenDocumentCount() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace limesifter::standin
