// The built module and the stand-in library beside it, as the tests of the
// module find and load them.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32/windows_api.h"

namespace limesifter::testing {

// The build folder (CTest gives its path; under Wine a path from the root
// is one on the current drive).
inline std::string BuildFolder() {
  const char* dir = std::getenv("LIMESIFTER_TEST_BINARY_DIR");
  std::string path = dir != nullptr ? dir : ".";
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

inline std::string ModulePath() { return BuildFolder() + "\\LimeSifter.dll"; }
inline std::string StandInLibraryPath() {
  return BuildFolder() + "\\xdwapi.dll";
}

// The module (or another DLL of the build) loaded as a host loads it: its
// own folder is searched for the DLLs it imports. Freed when the object
// goes.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& path = ModulePath())
      : module_(::LoadLibraryExA(path.c_str(), nullptr,
                                 LOAD_WITH_ALTERED_SEARCH_PATH)) {}
  ~LoadedModule() {
    if (module_ != nullptr) ::FreeLibrary(module_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  HMODULE get() const { return module_; }
  // The exported function of that (decorated) name, or null.
  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

}  // namespace limesifter::testing
