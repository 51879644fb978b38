// The Windows registry layer under the shared RegistryContract, against the
// real registry (Wine's, in the build's own prefix; the other suites over it
// are in files of their own), and what only it shows: the keys it creates
// are non-volatile, and its handles are the system's.
#include "platform/win32/win32_registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "platform/win32/windows_api.h"
#include "tests/contract/registry_contract.h"
#include "tests/contract/win32_registry_env.h"

namespace limesifter::testing {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Win32RegistryContract,
                               RegistryContract, Win32Envs);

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
