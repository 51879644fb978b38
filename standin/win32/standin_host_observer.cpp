#include "standin/standin_host_observer.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace limesifter::standin {

// The observer is an export of the program itself.
void TellHostOfOpen(const char* path, const DwOpenMode* mode) noexcept {
  static const auto observer = reinterpret_cast<OpenObserver>(
      reinterpret_cast<void*>(
          GetProcAddress(GetModuleHandleA(nullptr), kOpenObserverSymbol)));
  if (observer != nullptr && path != nullptr && mode != nullptr) {
    observer(path, mode->access);
  }
}

}  // namespace limesifter::standin
