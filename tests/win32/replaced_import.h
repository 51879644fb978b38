// One function that a loaded module imports by name, replaced in that
// module's import address table for as long as the object lives: its calls
// reach the replacement, everything else in the process still reaches the
// real function.
#pragma once

#include <cstdint>
#include <cstring>

#include "platform/win32/windows_api.h"

namespace limesifter::testing {

class ReplacedImport {
 public:
  // Nothing is replaced (Replaced() says so) when `module` does not import
  // `function` from `dll` by name.
  ReplacedImport(HMODULE module, const char* dll, const char* function,
                 const void* replacement) {
    std::uintptr_t* slot = FindSlot(module, dll, function);
    if (slot == nullptr) return;
    const std::uintptr_t original = *slot;
    if (!Write(slot, reinterpret_cast<std::uintptr_t>(replacement))) return;
    slot_ = slot;
    original_ = original;
  }
  ~ReplacedImport() {
    if (slot_ != nullptr) Write(slot_, original_);
  }
  ReplacedImport(const ReplacedImport&) = delete;
  ReplacedImport& operator=(const ReplacedImport&) = delete;

  bool Replaced() const { return slot_ != nullptr; }

 private:
  static std::uintptr_t* FindSlot(HMODULE module, const char* dll,
                                  const char* function) {
    if (module == nullptr) return nullptr;
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0) return nullptr;
    for (auto* import = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(
             base + directory.VirtualAddress);
         import->Name != 0; ++import) {
      if (_stricmp(reinterpret_cast<const char*>(base + import->Name), dll) !=
          0) {
        continue;
      }
      // The names stay in the lookup table; the address table holds what
      // the loader bound them to.
      const DWORD lookup_rva = import->OriginalFirstThunk != 0
                                   ? import->OriginalFirstThunk
                                   : import->FirstThunk;
      auto* lookup = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + lookup_rva);
      auto* bound = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
      for (; lookup->u1.AddressOfData != 0; ++lookup, ++bound) {
        if (IMAGE_SNAP_BY_ORDINAL(lookup->u1.Ordinal)) continue;
        const auto* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
            base + lookup->u1.AddressOfData);
        if (std::strcmp(reinterpret_cast<const char*>(name->Name), function) ==
            0) {
          return reinterpret_cast<std::uintptr_t*>(&bound->u1.Function);
        }
      }
    }
    return nullptr;
  }

  // The table may lie in a read-only page once the loader is done with it.
  static bool Write(std::uintptr_t* slot, std::uintptr_t value) {
    DWORD protection = 0;
    if (!::VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) {
      return false;
    }
    *slot = value;
    ::VirtualProtect(slot, sizeof *slot, protection, &protection);
    return true;
  }

  std::uintptr_t* slot_ = nullptr;
  std::uintptr_t original_ = 0;
};

}  // namespace limesifter::testing
