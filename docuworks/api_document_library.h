// The production DocumentLibrary: forwards each operation to the imported
// C function of the same name.
#pragma once

#include "core/ports/document_library.h"

namespace limesifter {

// Lets code written against DocumentLibrary run on the imported C API. The class has no fields, so
// one instance serves as well as another and destroying it closes no document: a handle obtained
// from DwOpenDocument has to be given to DwCloseDocument by whoever opened it. The signatures must
// stay in step with the interface, since override turns a mismatch into a compile error, and the
// reserved arguments are exposed so that callers choose what is passed.
class ApiDocumentLibrary final : public DocumentLibrary {
 public:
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
};

}  // namespace limesifter
