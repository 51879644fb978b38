// Linked into a test program of the Windows build: while its tests run,
// HKEY_CURRENT_USER of the process is a key of its own under the real hive
// (RegOverridePredefKey), for every module of the process, the plug-in's
// too. CTest runs a process a test, so tests that run at the same time never
// meet in Wine's registry, and what a test leaves there goes with its
// process. The key is non-volatile, as the real hive is, so that keys made
// below it may be non-volatile too.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/windows_api.h"

namespace limesifter::testing {
namespace {

// Below the real hive; a key a process, named by its id.
constexpr char kParent[] = "Software\\LimeSifterTestHives";
constexpr char kProbe[] = "LimeSifterTestHiveProbe";

class PrivateUserHive : public ::testing::Environment {
 public:
  void SetUp() override {
    path_ = std::string(kParent) + "\\" +
            std::to_string(::GetCurrentProcessId());
    // A key left by a process of the same id that did not end well.
    ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    LONG made = ::RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr,
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key_, nullptr);
    ASSERT_EQ(made, ERROR_SUCCESS) << "cannot make HKCU\\" << path_;
    LONG overridden = ::RegOverridePredefKey(HKEY_CURRENT_USER, key_);
    ASSERT_EQ(overridden, ERROR_SUCCESS) << "cannot override HKCU";
    overridden_ = true;
    // A key made through HKEY_CURRENT_USER lands below ours, or the tests
    // would share the real hive after all.
    HKEY probe = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kProbe, 0, nullptr,
                                REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr,
                                &probe, nullptr),
              ERROR_SUCCESS);
    ::RegCloseKey(probe);
    probe = nullptr;
    EXPECT_EQ(::RegOpenKeyExA(key_, kProbe, 0, KEY_READ, &probe), ERROR_SUCCESS)
        << "HKCU is not the private key";
    if (probe != nullptr) ::RegCloseKey(probe);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kProbe);
  }

  void TearDown() override {
    if (overridden_) ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
    overridden_ = false;
    if (key_ != nullptr) ::RegCloseKey(key_);
    key_ = nullptr;
    ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
  }

 private:
  std::string path_;
  HKEY key_ = nullptr;
  bool overridden_ = false;
};

// gtest owns and runs the environment.
::testing::Environment* const kPrivateUserHive =
    ::testing::AddGlobalTestEnvironment(new PrivateUserHive);

}  // namespace
}  // namespace limesifter::testing
