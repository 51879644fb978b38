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
#include "docuworks/standin/standin_document.h"
#include "platform/win32/windows_api.h"
#include "tests/contract/document_library_contract.h"
#include "tests/contract/standin_document_text.h"
#include "tests/support/win32_scratch_folder.h"

namespace limesifter::testing::contract {
namespace {

using standin::Json;

std::wstring Wide(UINT code_page, const std::string& text) {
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

class Win32StandInEnv {
 public:
  DocumentLibrary& library() { return api_; }

  std::string PathFor(const std::string& name) { return scratch_ / name; }
  std::string PathInMissingFolder(const std::string& name) {
    return scratch_ / "missing" + "\\" + name;
  }

  void MakeDocument(const std::string& path,
                    const std::vector<PageSpec>& pages) {
    ::DeleteFileA(path.c_str());
    WriteBytes(path, StandinDocumentText(pages, Utf8));
  }

  std::optional<std::vector<PageView>> ReadBack(const std::string& path) {
    std::optional<std::string> text = ReadBytes(path);
    if (!text) return std::nullopt;
    std::optional<standin::Document> document = standin::ParseDocument(*text);
    if (!document) return std::nullopt;
    std::vector<PageView> views;
    for (const standin::Page& page : document->pages) {
      PageView view;
      const Json& content = page.members.value("content", Json());
      view.content = Cp932(content.is_string() ? content.get<std::string>()
                                               : content.dump());
      for (const standin::Annotation& a : page.annotations) {
        view.types.push_back(a.Type());
      }
      views.push_back(view);
    }
    return views;
  }

 private:
  ScratchFolder scratch_;
  ApiDocumentLibrary api_;
};

using Win32StandInEnvs = ::testing::Types<Win32StandInEnv>;
INSTANTIATE_TYPED_TEST_SUITE_P(Win32StandinDocumentLibraryContract,
                               DocumentLibraryContract, Win32StandInEnvs);

}  // namespace
}  // namespace limesifter::testing::contract
