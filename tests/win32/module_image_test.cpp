// The built module's file: a 32-bit DLL that exports exactly the host's
// functions under their decorated names, imports the document library by
// ordinal alone and needs no DLL beyond Windows' own; the stand-in library
// that answers to those ordinals; and of both, that what takes a TLS slot
// in them can give it back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/win32_whole_file.h"
#include "tests/win32/module_under_test.h"
#include "tests/win32/pe_image.h"

namespace limesifter::testing {
namespace {

// Each function with the bytes of its arguments: "_Name@bytes" is exported.
struct ExpectedExport {
  const char* function;
  int argument_bytes;
};
const ExpectedExport kExpectedExports[] = {
    {"PLG_ExecuteCommand", 4},   {"PLG_EnumerateCommands", 12},
    {"PLG_Executable", 8},       {"PLG_GetCommandIcon", 8},
    {"PLG_Initialize", 4},       {"PLG_Finalize", 4},
    {"PLG_CanFinalize", 4},      {"PLG_CanSetProfile", 4},
    {"PLG_IsCloningCommand", 4}, {"PLG_RequireFiles", 4},
    {"PLG_IsParallel", 4},       {"PLG_SetProfile", 4},
    {"PLG_GetNewClone", 8},      {"PLG_ReleaseClone", 4},
};

// The document library's ordinals.
const std::vector<std::uint32_t> kLibraryOrdinals = {22, 23, 24, 25, 29,
                                                     32, 55, 56, 65, 92};

// What a module may import besides the document library: DLLs that every
// Windows has.
const std::set<std::string> kSystemDlls = {
    "kernel32.dll", "user32.dll",  "advapi32.dll", "gdi32.dll",
    "comctl32.dll", "shell32.dll", "ole32.dll",    "version.dll",
    "msvcrt.dll",   "ntdll.dll",
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

class ModuleImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    std::optional<PeImage> read = PeImage::Read(ModulePath(), &error);
    ASSERT_TRUE(read.has_value()) << error;
    image.emplace(*read);
  }
  std::optional<PeImage> image;
};

TEST_F(ModuleImageTest, IsA32BitDll) {
  EXPECT_EQ(image->machine(), 0x014C);  // i386
  EXPECT_EQ(image->optional_magic(), 0x010B);  // PE32
  EXPECT_NE(image->characteristics() & 0x2000, 0) << "not a DLL";
}

TEST_F(ModuleImageTest, ExportsExactlyTheDecoratedNames) {
  std::vector<std::string> expected;
  for (const ExpectedExport& e : kExpectedExports) {
    expected.push_back(std::string("_") + e.function + "@" +
                       std::to_string(e.argument_bytes));
  }
  std::vector<std::string> exported;
  for (const PeExport& e : image->Exports()) {
    EXPECT_FALSE(e.name.empty()) << "ordinal " << e.ordinal << " has no name";
    exported.push_back(e.name);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(exported.begin(), exported.end());
  EXPECT_EQ(exported, expected);
}

TEST_F(ModuleImageTest, EveryDeclaredEntryPointIsExpected) {
  // plugin/exports.h declares the exports; the table above must know each.
  const std::optional<std::string> header =
      ReadWholeFile(std::string(LIMESIFTER_SOURCE_DIR) + "/plugin/exports.h");
  ASSERT_TRUE(header.has_value());
  const std::string& text = *header;
  const std::regex declaration(R"(PLG_CALL\s+(PLG_\w+)\s*\()");
  std::set<std::string> declared;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), declaration);
       it != std::sregex_iterator(); ++it) {
    declared.insert((*it)[1].str());
  }
  std::set<std::string> expected;
  for (const ExpectedExport& e : kExpectedExports) expected.insert(e.function);
  EXPECT_EQ(declared, expected);
}

TEST_F(ModuleImageTest, ImportsTheDocumentLibraryByOrdinalAlone) {
  int found = 0;
  for (const PeImport& import : image->Imports()) {
    if (Lower(import.dll) != "xdwapi.dll") continue;
    ++found;
    std::vector<std::uint32_t> ordinals = import.ordinals;
    std::sort(ordinals.begin(), ordinals.end());
    EXPECT_EQ(ordinals, kLibraryOrdinals);
    EXPECT_TRUE(import.names.empty())
        << "imported by name: " << import.names.front();
  }
  EXPECT_EQ(found, 1);
}

TEST_F(ModuleImageTest, NeedsNoDllButWindowsOwn) {
  for (const PeImport& import : image->Imports()) {
    const std::string dll = Lower(import.dll);
    if (dll == "xdwapi.dll") continue;
    EXPECT_EQ(kSystemDlls.count(dll), 1u) << import.dll;
    for (const char* runtime : {"libstdc++", "libgcc", "winpthread", "mingw"}) {
      EXPECT_EQ(dll.find(runtime), std::string::npos) << import.dll;
    }
  }
}

TEST(StandInLibraryImageTest, ExportsTheTenByOrdinalAlone) {
  std::string error;
  std::optional<PeImage> image = PeImage::Read(StandInLibraryPath(), &error);
  ASSERT_TRUE(image.has_value()) << error;
  std::vector<std::uint32_t> ordinals;
  for (const PeExport& e : image->Exports()) {
    EXPECT_TRUE(e.name.empty()) << "exported by name: " << e.name;
    ordinals.push_back(e.ordinal);
  }
  std::sort(ordinals.begin(), ordinals.end());
  EXPECT_EQ(ordinals, kLibraryOrdinals);
  for (const PeImport& import : image->Imports()) {
    EXPECT_EQ(kSystemDlls.count(Lower(import.dll)), 1u) << import.dll;
  }
}

// The symbols that each input file of a link refers to (and does not
// define), from the cross-reference table of the linker's map: a symbol's
// first file defines it, the files on the lines below refer to it.
std::map<std::string, std::set<std::string>> ReferencesByFile(
    const std::string& map) {
  std::map<std::string, std::set<std::string>> references;
  const std::size_t table = map.find("\nCross Reference Table\n");
  if (table == std::string::npos) return references;
  std::istringstream lines(map.substr(table));
  std::string line;
  std::string symbol;
  while (std::getline(lines, line)) {
    const std::size_t file_at = line.find_first_not_of(' ');
    if (file_at == std::string::npos) continue;
    if (file_at == 0) {  // a symbol and its defining file
      const std::size_t end = line.find(' ');
      symbol = line.substr(0, end);
      continue;
    }
    if (!symbol.empty()) references[line.substr(file_at)].insert(symbol);
  }
  return references;
}

// A host may load and free both DLLs again and again: a TLS slot that one
// takes it must give back. So every file linked into either DLL that takes a
// slot (TlsAlloc, or the C++ runtime's thread-key layer over it, which the
// runtime's emulated TLS uses) also gives one back.
TEST(DllImageTest, TakesTlsSlotsOnlyWithTlsFree) {
  struct Pair {
    const char* take;
    const char* give_back;
  };
  const Pair kPairs[] = {
      {"_imp__TlsAlloc@0", "_imp__TlsFree@4"},
      {"__gthr_win32_key_create", "__gthr_win32_key_delete"},
  };
  for (const char* dll : {"LimeSifter", "xdwapi"}) {
    SCOPED_TRACE(dll);
    const std::string path = BuildFolder() + "\\" + dll + ".map";
    std::optional<std::string> map = ReadWholeFile(path);
    ASSERT_TRUE(map.has_value()) << path;
    const auto references = ReferencesByFile(*map);
    ASSERT_FALSE(references.empty()) << "no cross references in " << path;
    bool taken = false;
    for (const auto& [file, symbols] : references) {
      for (const Pair& pair : kPairs) {
        if (symbols.count(pair.take) == 0) continue;
        taken = true;
        EXPECT_EQ(symbols.count(pair.give_back), 1u)
            << file << " refers to " << pair.take << " and not to "
            << pair.give_back;
      }
    }
    // Each thread's exception state takes one.
    EXPECT_TRUE(taken) << "no file that takes a TLS slot found";
  }
}

}  // namespace
}  // namespace limesifter::testing
