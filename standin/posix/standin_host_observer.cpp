#include "standin/standin_host_observer.h"

#include <dlfcn.h>

namespace limesifter::standin {

void TellHostOfOpen(const char* path, const DwOpenMode* mode) noexcept {
  // The program's symbols do not change while it runs: one lookup will do.
  static const auto observer = reinterpret_cast<OpenObserver>(
      dlsym(RTLD_DEFAULT, kOpenObserverSymbol));
  if (observer != nullptr && path != nullptr && mode != nullptr) {
    observer(path, mode->access);
  }
}

}  // namespace limesifter::standin
