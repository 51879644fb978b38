// Passes every call to the document library below and keeps, with the
// failing allocator paused, which documents are open. Not the shared
// standin::InstrumentedDocumentLibrary, which notes them within the same
// call as the library's work: a pause around the call would spare the
// library's allocations, which must fail in turn, and without one a note
// that failed would turn an opened document into a failed open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>

#include "core/ports/document_library.h"

namespace limesifter::testing {

class OpenDocumentCounter final : public DocumentLibrary {
 public:
  explicit OpenDocumentCounter(DocumentLibrary& inner) : inner_(inner) {}
  std::size_t OpenDocuments() const { return open_.size(); }

  DwResult DwOpenDocument(const char* path, DwDocument* document,
                          DwOpenMode* mode) override;
  DwResult DwCloseDocument(DwDocument document, void* reserved) override;
  DwResult DwGetDocumentInfo(DwDocument document,
                             DwDocumentInfo* info) override {
    return inner_.DwGetDocumentInfo(document, info);
  }
  DwResult DwGetPageInfo(DwDocument document, std::int32_t page,
                         DwPageInfo* info) override {
    return inner_.DwGetPageInfo(document, page, info);
  }
  DwResult DwExtractPage(DwDocument document, std::int32_t page,
                         const char* path, void* reserved) override {
    return inner_.DwExtractPage(document, page, path, reserved);
  }
  DwResult DwSaveDocument(DwDocument document, void* reserved) override {
    return inner_.DwSaveDocument(document, reserved);
  }
  DwResult DwGetAnnotationInfo(DwDocument document, std::int32_t page,
                               DwAnnotation parent, std::int32_t index,
                               DwAnnotationInfo* info, void* reserved) override {
    return inner_.DwGetAnnotationInfo(document, page, parent, index, info,
                                      reserved);
  }
  DwResult DwGetAnnotationAttribute(DwAnnotation annotation, const char* name,
                                    void* buffer, std::int32_t size,
                                    void* reserved) override {
    return inner_.DwGetAnnotationAttribute(annotation, name, buffer, size,
                                           reserved);
  }
  DwResult DwRemoveAnnotation(DwDocument document, DwAnnotation annotation,
                              void* reserved) override {
    return inner_.DwRemoveAnnotation(document, annotation, reserved);
  }
  DwResult DwInsertDocument(DwDocument document, std::int32_t position,
                            const char* path, void* reserved) override {
    return inner_.DwInsertDocument(document, position, path, reserved);
  }

 private:
  DocumentLibrary& inner_;
  std::set<DwDocument> open_;
};

}  // namespace limesifter::testing
