// The Windows registry layer as the registry suites' environment, against
// the real registry (Wine's): one instantiation of a suite a file
// (win32_registry_*_test.cpp, win32_profile_store_contract_test.cpp), so
// that they compile apart.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/ports/registry.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/windows_api.h"
#include "tests/contract/profile_store_contract.h"
#include "tests/contract/registry_contract.h"

namespace limesifter::testing {

using win32::Win32Registry;

// The system cannot say how many registry handles a process holds, so the
// environment counts what goes through the interface: opened and created
// keys less the keys closed.
class CountingRegistry final : public Registry {
 public:
  explicit CountingRegistry(Registry& inner) : inner_(inner) {}
  RegResult OpenKey(const char* path, RegAccess access, RegKey* key) override {
    RegResult result = inner_.OpenKey(path, access, key);
    if (result == kRegSuccess) ++open_;
    return result;
  }
  RegResult CreateKey(const char* path, RegKey* key) override {
    RegResult result = inner_.CreateKey(path, key);
    if (result == kRegSuccess) ++open_;
    return result;
  }
  RegResult QueryValue(RegKey key, const char* name, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* size) override {
    return inner_.QueryValue(key, name, type, data, size);
  }
  RegResult SetValue(RegKey key, const char* name, std::uint32_t type,
                     const std::uint8_t* data, std::uint32_t size) override {
    return inner_.SetValue(key, name, type, data, size);
  }
  RegResult DeleteValue(RegKey key, const char* name) override {
    return inner_.DeleteValue(key, name);
  }
  RegResult CloseKey(RegKey key) override {
    RegResult result = inner_.CloseKey(key);
    if (result == kRegSuccess) --open_;
    return result;
  }
  RegResult DeleteKey(const char* path) override {
    return inner_.DeleteKey(path);
  }
  bool BeginExclusive() override { return inner_.BeginExclusive(); }
  void EndExclusive() override { inner_.EndExclusive(); }
  std::size_t open() const { return static_cast<std::size_t>(open_); }

 private:
  Registry& inner_;
  long open_ = 0;
};

// Every test starts and ends without the suites' keys.
inline void RemoveSuiteKeys() {
  ::RegDeleteTreeA(HKEY_CURRENT_USER, kContractRoot);
  ::RegDeleteTreeA(HKEY_CURRENT_USER, kPluginKey);
}

struct Win32Env {
  Win32Env() { RemoveSuiteKeys(); }
  ~Win32Env() { RemoveSuiteKeys(); }
  Registry& registry() { return counting; }
  std::optional<std::size_t> OpenKeys() { return counting.open(); }

  Win32Registry win32;
  CountingRegistry counting{win32};
};

using Win32Envs = ::testing::Types<Win32Env>;

}  // namespace limesifter::testing
