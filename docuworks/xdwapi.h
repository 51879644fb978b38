// The ten C functions of the document library's API, as the plug-in imports
// them. On Windows they come from xdwapi.dll by ordinal (see xdwapi.def) under
// the standard calling convention; natively from the stand-in library.
#pragma once

#include <cstdint>

#include "core/ports/document_library.h"

#if defined(_WIN32)
// On 32-bit x86 the called function pops its own arguments under this convention; a caller built
// without it would leave the stack pointer wrong.
#define DW_API __stdcall
#else
#define DW_API
#endif

#if defined(LIMESIFTER_BUILDING_XDWAPI)
#if defined(_WIN32)
#define DW_EXPORT
#else
// Keeps the functions visible to the dynamic linker even when the rest of the library is built
// with hidden symbols.
#define DW_EXPORT __attribute__((visibility("default")))
#endif
#else
#define DW_EXPORT
#endif

extern "C" {
using limesifter::DwAnnotation;
using limesifter::DwAnnotationInfo;
using limesifter::DwDocument;
using limesifter::DwDocumentInfo;
using limesifter::DwOpenMode;
using limesifter::DwPageInfo;
using limesifter::DwResult;

// The caller sets mode->access before the call: extraction opens its source for reading and its
// output for editing.
DW_EXPORT DwResult DW_API DwOpenDocument(const char* path, DwDocument* document,
                                         DwOpenMode* mode);
DW_EXPORT DwResult DW_API DwCloseDocument(DwDocument document, void* reserved);
DW_EXPORT DwResult DW_API DwGetDocumentInfo(DwDocument document,
                                            DwDocumentInfo* info);
DW_EXPORT DwResult DW_API DwGetPageInfo(DwDocument document, std::int32_t page,
                                        DwPageInfo* info);
// A `path` that is already taken answers kDwFileExists, on which the extraction of a later marked
// page tries another name.
DW_EXPORT DwResult DW_API DwExtractPage(DwDocument document, std::int32_t page,
                                        const char* path, void* reserved);
DW_EXPORT DwResult DW_API DwSaveDocument(DwDocument document, void* reserved);
// Parent 0 selects the page's top-level annotations, with `index` running from 1 through the
// page's annotationCount.
DW_EXPORT DwResult DW_API DwGetAnnotationInfo(DwDocument document,
                                              std::int32_t page,
                                              DwAnnotation parent,
                                              std::int32_t index,
                                              DwAnnotationInfo* info,
                                              void* reserved);
// `size` is the buffer's length in bytes; the fill colour is read into a four-byte integer.
DW_EXPORT DwResult DW_API DwGetAnnotationAttribute(DwAnnotation annotation,
                                                   const char* name,
                                                   void* buffer,
                                                   std::int32_t size,
                                                   void* reserved);
DW_EXPORT DwResult DW_API DwRemoveAnnotation(DwDocument document,
                                             DwAnnotation annotation,
                                             void* reserved);
// `position` is the page number the inserted document takes, from 1: an output of one page passes
// 2 to append.
DW_EXPORT DwResult DW_API DwInsertDocument(DwDocument document,
                                           std::int32_t position,
                                           const char* path, void* reserved);
}
