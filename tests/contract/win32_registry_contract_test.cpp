// The Windows registry layer under the shared suites, against the real
// registry (Wine's, in the build's own prefix), and what only it shows: the
// keys it creates are non-volatile, and its handles are the system's.
#include "platform/win32/win32_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/win32/windows_api.h"
#include "tests/contract/profile_store_contract.h"
#include "tests/contract/registry_contract.h"

namespace limesifter::testing {
namespace {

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
void RemoveSuiteKeys() {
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
INSTANTIATE_TYPED_TEST_SUITE_P(Win32RegistryContract,
                               RegistryContract, Win32Envs);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32RegistryContract,
                               RegistryCodePage932, Win32Envs);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32RegistryContract, ProfileStoreOverRegistry,
                               Win32Envs);

class Win32RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveSuiteKeys(); }
  void TearDown() override { RemoveSuiteKeys(); }
  Win32Registry registry;
};

TEST_F(Win32RegistryTest, CreatedKeysAreNonVolatile) {
  // Below a volatile key only volatile keys may be made; below ours a
  // non-volatile one can.
  RegKey created = 0;
  ASSERT_EQ(registry.CreateKey(Under("kept").c_str(), &created), kRegSuccess);
  HKEY child = nullptr;
  EXPECT_EQ(::RegCreateKeyExA(reinterpret_cast<HKEY>(created), "child", 0,
                              nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &child, nullptr),
            ERROR_SUCCESS);
  if (child != nullptr) ::RegCloseKey(child);
  EXPECT_EQ(registry.CloseKey(created), kRegSuccess);

  // The same check tells a volatile key apart, or it would prove nothing.
  HKEY volatile_key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, Under("volatile").c_str(), 0,
                              nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS,
                              nullptr, &volatile_key, nullptr),
            ERROR_SUCCESS);
  child = nullptr;
  EXPECT_EQ(::RegCreateKeyExA(volatile_key, "child", 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &child, nullptr),
            ERROR_CHILD_MUST_BE_VOLATILE);
  if (child != nullptr) ::RegCloseKey(child);
  ::RegCloseKey(volatile_key);
}

TEST_F(Win32RegistryTest, HandlesAreTheSystemsOwn) {
  // A value written through the layer is read by the system's functions
  // under the same path, and the other way round.
  RegKey key = 0;
  ASSERT_EQ(registry.CreateKey(Under("shared").c_str(), &key), kRegSuccess);
  const std::uint8_t data[] = {4, 3, 2, 1};
  ASSERT_EQ(registry.SetValue(key, "v", REG_TYPE_DWORD, data, sizeof data),
            kRegSuccess);
  DWORD value = 0;
  DWORD size = sizeof value;
  DWORD type = 0;
  EXPECT_EQ(::RegQueryValueExA(reinterpret_cast<HKEY>(key), "v", nullptr,
                               &type, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
  EXPECT_EQ(value, 0x01020304u);

  HKEY system_key = nullptr;
  ASSERT_EQ(::RegOpenKeyExA(HKEY_CURRENT_USER, Under("shared").c_str(), 0,
                            KEY_SET_VALUE, &system_key),
            ERROR_SUCCESS);
  const char text[] = "abc";
  ASSERT_EQ(::RegSetValueExA(system_key, "s", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(text), sizeof text),
            ERROR_SUCCESS);
  ::RegCloseKey(system_key);
  std::uint8_t read[8] = {};
  std::uint32_t read_size = sizeof read;
  std::uint32_t read_type = 0;
  EXPECT_EQ(registry.QueryValue(key, "s", &read_type, read, &read_size),
            kRegSuccess);
  EXPECT_EQ(read_type, static_cast<std::uint32_t>(REG_SZ));
  EXPECT_EQ(read_size, sizeof text);
  EXPECT_STREQ(reinterpret_cast<const char*>(read), "abc");
  EXPECT_EQ(registry.CloseKey(key), kRegSuccess);
}

TEST_F(Win32RegistryTest, FailedOpenAndCreateLeaveNoHandle) {
  RegKey key = 12345;
  EXPECT_EQ(registry.OpenKey(Under("absent").c_str(), RegAccess::kRead, &key),
            kRegFileNotFound);
  EXPECT_EQ(key, 0u);
  // A key below a value-only path cannot be made when the parent is a
  // volatile key and the child is not; the answer is the system's.
  HKEY volatile_key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, Under("v").c_str(), 0, nullptr,
                              REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                              &volatile_key, nullptr),
            ERROR_SUCCESS);
  ::RegCloseKey(volatile_key);
  key = 12345;
  EXPECT_EQ(registry.CreateKey(Under("v\\child").c_str(), &key),
            ERROR_CHILD_MUST_BE_VOLATILE);
  EXPECT_EQ(key, 0u);
}

}  // namespace
}  // namespace limesifter::testing
