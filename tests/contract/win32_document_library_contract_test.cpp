// The stand-in xdwapi.dll on Windows, reached as the module reaches it
// (ApiDocumentLibrary calling the functions imported by ordinal), under the
// shared document library suite. Its documents are UTF-8 JSON files in a
// fresh folder of the system's temporary folder per test; paths are code
// page 932, as the ANSI functions take them.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "docuworks/api_document_library.h"
#include "platform/win32/windows_api.h"
#include "tests/contract/document_library_contract.h"
#include "tests/contract/standin_document_text.h"
#include "tests/support/win32_scratch_folder.h"

namespace limesifter::testing::contract {
namespace {

// Measures first, then converts into a buffer of that size. The explicit length keeps a terminator
// out of the count: the UTF-8 bytes E3 81 82 give one wide character. Bytes invalid in the code
// page throw instead of being replaced.
std::wstring Wide(UINT code_page, const std::string& text) {
  // The conversion function treats a length of zero as an error, so empty text is answered here.
  if (text.empty()) return std::wstring();
  int size = ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS,
                                   text.data(), static_cast<int>(text.size()),
                                   nullptr, 0);
  if (size <= 0) throw std::runtime_error("text does not convert");
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(),
                        static_cast<int>(text.size()), &wide[0], size);
  return wide;
}

// The way back, in the same two calls: U+3042 becomes the two bytes 82 A0 in code page 932. Unlike
// Wide, it replaces a character the code page lacks with a default one.
std::string Narrow(UINT code_page, const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int size = ::WideCharToMultiByte(code_page, 0, wide.data(),
                                   static_cast<int>(wide.size()), nullptr, 0,
                                   nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(),
                        static_cast<int>(wide.size()), &text[0], size, nullptr,
                        nullptr);
  return text;
}

std::string Utf8(const std::string& cp932) { return Narrow(CP_UTF8, Wide(932, cp932)); }
std::string Cp932(const std::string& utf8) { return Narrow(932, Wide(CP_UTF8, utf8)); }

// Documents are prepared and inspected through plain file access, so what the library does is
// checked against the file and not against its own answers.
class Win32StandInEnv {
 public:
  DocumentLibrary& library() { return api_; }

  std::string PathFor(const std::string& name) { return scratch_ / name; }
  // Nothing here creates the folder "missing", so a path in it has no parent.
  std::string PathInMissingFolder(const std::string& name) {
    return scratch_ / "missing" + "\\" + name;
  }

  void MakeDocument(const std::string& path,
                    const std::vector<PageSpec>& pages) {
    ::DeleteFileA(path.c_str());
    // The path stays in code page 932 while the page contents are turned into UTF-8.
    ASSERT_TRUE(WriteWholeFile(path, StandinDocumentText(pages, Utf8))) << path;
  }

  // An unreadable file and one that holds no document both give nullopt; FileBytes tells them
  // apart.
  std::optional<std::vector<PageView>> ReadBack(const std::string& path) {
    std::optional<std::string> text = ReadWholeFile(path);
    if (!text) return std::nullopt;
    return StandinPageViews(*text, Cp932);
  }
  std::optional<std::string> FileBytes(const std::string& path) {
    return ReadWholeFile(path);
  }

 private:
  // Declared before the library, so the folder outlives it.
  ScratchFolder scratch_;
  ApiDocumentLibrary api_;
};

using Win32StandInEnvs = ::testing::Types<Win32StandInEnv>;
INSTANTIATE_TYPED_TEST_SUITE_P(Win32StandinDocumentLibraryContract,
                               DocumentLibraryContract, Win32StandInEnvs);

}  // namespace
}  // namespace limesifter::testing::contract
