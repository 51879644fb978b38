#include "platform/win32/win32_file_system.h"

#include <vector>

#include "platform/win32/windows_api.h"

namespace limesifter::win32 {
namespace {

std::wstring Widen(const char* text) {
  int size = ::MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text, -1, &wide[0], size);
  wide.resize(static_cast<std::size_t>(size - 1));
  return wide;
}

std::string Narrow(const wchar_t* text, DWORD length) {
  int size = ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length),
                                   nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string narrow(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text, static_cast<int>(length), &narrow[0],
                        size, nullptr, nullptr);
  return narrow;
}

bool IsDirectory(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// What GetEnvironmentVariableA answers on Windows: the value in the ANSI code
// page. It is read wide and converted here, since Wine's ANSI function cuts
// values with double-byte characters short (at their count of characters).
std::optional<std::string> Variable(const char* name) {
  std::wstring wide_name = Widen(name);
  std::vector<wchar_t> buffer(256);
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD length = ::GetEnvironmentVariableW(
        wide_name.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      // Zero is both "empty" and "not set"; the last error tells them apart.
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < buffer.size()) return Narrow(buffer.data(), length);
    buffer.resize(length);  // the size needed, terminator included
  }
}

}  // namespace

// GetFileAttributesA answers for a link itself, without following it, so a
// dangling one counts. Under Wine a dangling link is hidden from every query
// (it answers "not found") and only the making of a file there finds it.
bool Win32FileSystem::Exists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Win32FileSystem::DeleteFile(const std::string& path) {
  return ::DeleteFileA(path.c_str()) != 0;
}

std::vector<std::string> Win32FileSystem::TempDirectoryCandidates(
    const std::string& folder) {
  std::vector<std::string> candidates;
  std::optional<std::string> tmp = Variable("TMP");
  if (tmp && !tmp->empty()) candidates.push_back(*tmp);
  if (!folder.empty()) candidates.push_back(folder);
  candidates.push_back("\\");  // the root of the current drive
  return candidates;
}

bool Win32FileSystem::CanHoldTempFiles(const std::string& dir) {
  return IsDirectory(dir);
}

std::string Win32FileSystem::CurrentDirectory() {
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()),
                                          buffer.data());
    if (length == 0) return ".";
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length);
  }
}

std::uint32_t Win32FileSystem::TempNameSeed() {
  return ::GetCurrentProcessId();
}

}  // namespace limesifter::win32
