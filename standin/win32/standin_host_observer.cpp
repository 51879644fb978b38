#include "standin/standin_host_observer.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace limesifter::standin {

// The observer is an export of the program itself, looked up at each call
// (the Windows build has no thread-safe statics to keep it in).
void TellHostOfOpen(const char* path, const DwOpenMode* mode) noexcept {
  const auto observer = reinterpret_cast<OpenObserver>(
      reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA(nullptr), kOpenObserverSymbol)));
  if (observer != nullptr && path != nullptr && mode != nullptr) {
    observer(path, mode->access);
  }
}

}  // namespace limesifter::standin
