// The profile store's registry on Windows: the ANSI registry functions on the
// current user's hive.
#pragma once

#include "core/ports/registry.h"

namespace limesifter::win32 {

class Win32Registry final : public Registry {
 public:
  RegResult OpenKey(const char* path, RegAccess access, RegKey* key) override;
  RegResult CreateKey(const char* path, RegKey* key) override;
  RegResult QueryValue(RegKey key, const char* name, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* size) override;
  RegResult SetValue(RegKey key, const char* name, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t size) override;
  RegResult DeleteValue(RegKey key, const char* name) override;
  RegResult CloseKey(RegKey key) override;
  RegResult DeleteKey(const char* path) override;
  // A named mutex of the session, waited for at most kExclusiveWaitMs.
  bool BeginExclusive() override;
  void EndExclusive() override;

 private:
  static constexpr unsigned long kExclusiveWaitMs = 10000;

  void* mutex_ = nullptr;
};

}  // namespace limesifter::win32
