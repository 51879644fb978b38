// The ten API functions of the stand-in library: each hands its call to the
// process's one StandinDocumentLibrary over the system's files, reached
// through an InstrumentedDocumentLibrary configured from the environment.
// All three answer to the process's cancellation.
#include <atomic>
#include <mutex>

#include "standin/standin_call_lock.h"

#include "standin/standin_cancellation.h"
#include "standin/standin_files.h"
#include "standin/standin_host_observer.h"
#include "standin/standin_instrumented_library.h"
#include "standin/standin_library.h"
#include "docuworks/xdwapi.h"

namespace limesifter::standin {
namespace {

// Set when the process's library is gone. Plain static storage: it stays
// readable as long as the module is loaded.
std::atomic<bool> g_shut_down{false};

// Made at the first call, which is when the environment's test hooks are
// read. Destroyed when the module is unloaded or the process ends; the trace
// learns first which documents were left open.
class ProcessLibrary {
 public:
  ProcessLibrary()
      : files_(&ProcessCancellation()),
        library_(files_, &ProcessCancellation()),
        instrumented_(library_, &ProcessCancellation()) {
    instrumented_.ConfigureFromEnvironment();
  }
  ~ProcessLibrary() {
    g_shut_down = true;
    instrumented_.TraceOpenDocuments();
  }
  DocumentLibrary& library() { return instrumented_; }

 private:
  SystemDocumentFiles files_;
  StandinDocumentLibrary library_;
  InstrumentedDocumentLibrary instrumented_;
};

// Keeps two first calls from making the library twice: the Windows build has
// no thread-safe statics.
CallLock g_making;

// nullptr once the library is gone: clean-up code of other modules may still
// call in while the process ends, and is answered kDwFailure.
DocumentLibrary* TheLibrary() noexcept {
  if (g_shut_down) return nullptr;
  try {
    std::lock_guard<CallLock> making(g_making);
    static ProcessLibrary process;
    return &process.library();
  } catch (...) {
    return nullptr;
  }
}

template <typename... Parameters, typename... Arguments>
DwResult Forward(DwResult (DocumentLibrary::*operation)(Parameters...),
                 Arguments... arguments) noexcept {
  DocumentLibrary* library = TheLibrary();
  return library ? (library->*operation)(arguments...) : kDwFailure;
}

}  // namespace
}  // namespace limesifter::standin

using limesifter::DocumentLibrary;
using limesifter::standin::Forward;

extern "C" {

DW_EXPORT DwResult DW_API DwOpenDocument(const char* path, DwDocument* document,
                                         DwOpenMode* mode) {
  limesifter::standin::TellHostOfOpen(path, mode);
  return Forward(&DocumentLibrary::DwOpenDocument, path, document, mode);
}

DW_EXPORT DwResult DW_API DwCloseDocument(DwDocument document, void* reserved) {
  return Forward(&DocumentLibrary::DwCloseDocument, document, reserved);
}

DW_EXPORT DwResult DW_API DwGetDocumentInfo(DwDocument document,
                                            DwDocumentInfo* info) {
  return Forward(&DocumentLibrary::DwGetDocumentInfo, document, info);
}

DW_EXPORT DwResult DW_API DwGetPageInfo(DwDocument document, std::int32_t page,
                                        DwPageInfo* info) {
  return Forward(&DocumentLibrary::DwGetPageInfo, document, page, info);
}

DW_EXPORT DwResult DW_API DwExtractPage(DwDocument document, std::int32_t page,
                                        const char* path, void* reserved) {
  return Forward(&DocumentLibrary::DwExtractPage, document, page, path,
                 reserved);
}

DW_EXPORT DwResult DW_API DwSaveDocument(DwDocument document, void* reserved) {
  return Forward(&DocumentLibrary::DwSaveDocument, document, reserved);
}

DW_EXPORT DwResult DW_API DwGetAnnotationInfo(DwDocument document,
                                              std::int32_t page,
                                              DwAnnotation parent,
                                              std::int32_t index,
                                              DwAnnotationInfo* info,
                                              void* reserved) {
  return Forward(&DocumentLibrary::DwGetAnnotationInfo, document, page, parent,
                 index, info, reserved);
}

DW_EXPORT DwResult DW_API DwGetAnnotationAttribute(DwAnnotation annotation,
                                                   const char* name,
                                                   void* buffer,
                                                   std::int32_t size,
                                                   void* reserved) {
  return Forward(&DocumentLibrary::DwGetAnnotationAttribute, annotation, name,
                 buffer, size, reserved);
}

DW_EXPORT DwResult DW_API DwRemoveAnnotation(DwDocument document,
                                             DwAnnotation annotation,
                                             void* reserved) {
  return Forward(&DocumentLibrary::DwRemoveAnnotation, document, annotation,
                 reserved);
}

DW_EXPORT DwResult DW_API DwInsertDocument(DwDocument document,
                                           std::int32_t position,
                                           const char* path, void* reserved) {
  return Forward(&DocumentLibrary::DwInsertDocument, document, position, path,
                 reserved);
}

}  // extern "C"
