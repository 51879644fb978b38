/*
 * Passes document calls straight through to the C functions declared at global scope. A call made
 * through the DocumentLibrary interface reaches an override here, which hands its arguments on in
 * the same order and returns the DwResult as it came. Nothing is checked, cached or translated on
 * the way, and no state is kept between calls, so handles, output pointers and the order of
 * opening and closing remain the caller's business.
 */
#include "docuworks/api_document_library.h"

#include "docuworks/xdwapi.h"

namespace limesifter {

DwResult ApiDocumentLibrary::DwOpenDocument(const char* path,
                                            DwDocument* document,
                                            DwOpenMode* mode) {
  // The leading :: is needed: inside the class the plain name finds this member first, so without
  // it the function would call itself until the stack ran out. The same holds for the other
  // forwards below.
  return ::DwOpenDocument(path, document, mode);
}
DwResult ApiDocumentLibrary::DwCloseDocument(DwDocument document,
                                             void* reserved) {
  return ::DwCloseDocument(document, reserved);
}
DwResult ApiDocumentLibrary::DwGetDocumentInfo(DwDocument document,
                                               DwDocumentInfo* info) {
  // The info pointer goes through untouched, so whatever the C function expects to find in the
  // structure must be set by the caller beforehand.
  return ::DwGetDocumentInfo(document, info);
}
DwResult ApiDocumentLibrary::DwGetPageInfo(DwDocument document,
                                           std::int32_t page,
                                           DwPageInfo* info) {
  return ::DwGetPageInfo(document, page, info);
}
DwResult ApiDocumentLibrary::DwExtractPage(DwDocument document,
                                           std::int32_t page, const char* path,
                                           void* reserved) {
  return ::DwExtractPage(document, page, path, reserved);
}
DwResult ApiDocumentLibrary::DwSaveDocument(DwDocument document,
                                            void* reserved) {
  return ::DwSaveDocument(document, reserved);
}
DwResult ApiDocumentLibrary::DwGetAnnotationInfo(DwDocument document,
                                                 std::int32_t page,
                                                 DwAnnotation parent,
                                                 std::int32_t index,
                                                 DwAnnotationInfo* info,
                                                 void* reserved) {
  // The result is not interpreted here; a caller walking annotations by index has to tell the end
  // of a list from a failure itself.
  return ::DwGetAnnotationInfo(document, page, parent, index, info, reserved);
}
DwResult ApiDocumentLibrary::DwGetAnnotationAttribute(DwAnnotation annotation,
                                                      const char* name,
                                                      void* buffer,
                                                      std::int32_t size,
                                                      void* reserved) {
  return ::DwGetAnnotationAttribute(annotation, name, buffer, size, reserved);
}
DwResult ApiDocumentLibrary::DwRemoveAnnotation(DwDocument document,
                                                DwAnnotation annotation,
                                                void* reserved) {
  return ::DwRemoveAnnotation(document, annotation, reserved);
}
DwResult ApiDocumentLibrary::DwInsertDocument(DwDocument document,
                                              std::int32_t position,
                                              const char* path,
                                              void* reserved) {
  return ::DwInsertDocument(document, position, path, reserved);
}

}  // namespace limesifter
