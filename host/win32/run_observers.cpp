// The observer the Windows host exports for the stand-in library, which looks
// it up in the program's exports: it tells the run's watch which selected
// document the plug-in opened. (The message boxes reach the watch through
// the host's hook; see host_platform.cpp.)
#include <cstdint>
#include <type_traits>

#include "core/ports/document_library.h"
#include "standin/standin_host_observer.h"
#include "host/run_watch.h"

extern "C" __declspec(dllexport) void limesifter_host_document_opened(
    const char* path, std::int32_t access) {
  if (access != limesifter::kOpenForReading) return;  // the output, reopened
  try {
    limesifter::host::NoteDocumentOpened(path);
  } catch (...) {
  }
}

static_assert(std::is_same_v<decltype(&limesifter_host_document_opened),
                             limesifter::standin::OpenObserver>);
