// The Windows file system (ANSI functions, code page 932 paths as they are)
// under the shared file system suite, on a fresh folder of the system's
// temporary folder per test.
#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/win32_file_system.h"
#include "platform/win32/windows_api.h"
#include "core/text/path_split.h"
#include "tests/contract/file_system_contract.h"
#include "tests/support/win32_scratch_folder.h"

namespace limesifter::testing::contract {
namespace {

std::string Inside(const std::string& dir) {
  return EndsWithSeparator(dir) ? dir : dir + "\\";
}

std::optional<std::string> Variable(const char* name) {
  std::vector<char> buffer(32768);
  ::SetLastError(ERROR_SUCCESS);
  DWORD length = ::GetEnvironmentVariableA(name, buffer.data(),
                                           static_cast<DWORD>(buffer.size()));
  if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
    return std::nullopt;
  }
  return std::string(buffer.data(), length);
}

class Win32Env {
 public:
  Win32Env() {
    if (scratch_.path().empty()) throw std::runtime_error("no scratch folder");
  }
  ~Win32Env() {
    for (const auto& [name, value] : saved_) {
      ::SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
    }
  }
  Win32Env(const Win32Env&) = delete;
  Win32Env& operator=(const Win32Env&) = delete;

  FileSystem& files() { return files_; }
  std::string Scratch() { return scratch_.path(); }

  void MakeFile(const std::string& dir, const std::string& name) {
    std::string path = Inside(dir) + name;
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    ::CloseHandle(file);
  }
  void MakeDirectory(const std::string& dir, const std::string& name) {
    std::string path = Inside(dir) + name;
    ASSERT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << path;
  }
  std::vector<std::string> Names(const std::string& dir) {
    return FolderNames(Inside(dir).substr(0, Inside(dir).size() - 1));
  }
  void SetVariable(const char* name, const std::optional<std::string>& value) {
    if (saved_.count(name) == 0) saved_[name] = Variable(name);
    if (value) {
      ASSERT_TRUE(::SetEnvironmentVariableA(name, value->c_str()));
    } else {
      ::SetEnvironmentVariableA(name, nullptr);  // may not have been set
    }
  }
  static TempDirectoryRule Rule() { return {{"TMP"}, false, "\\", false}; }
  // A read-only folder means nothing to Windows: the rule never asks.
  bool MakeReadOnly(const std::string&) { return false; }
  // Under Wine a Windows program makes no links (CreateSymbolicLinkA answers
  // success and makes nothing), and one made from outside that leads
  // nowhere is hidden from every query; only creating a file there finds it.
  bool MakeDanglingLink(const std::string&, const std::string&) {
    return false;
  }

 private:
  ScratchFolder scratch_;
  win32::Win32FileSystem files_;
  std::map<std::string, std::optional<std::string>> saved_;
};

using Win32Envs = ::testing::Types<Win32Env>;
INSTANTIATE_TYPED_TEST_SUITE_P(Win32FileSystemContract,
                               FileSystemContract, Win32Envs);

}  // namespace
}  // namespace limesifter::testing::contract
