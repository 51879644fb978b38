// Where the unwinder finds the DWARF frame description of an address of
// this DLL, in place of libgcc's table of registered frame sections. The
// start-up code of crtbegin.o registers the DLL's frames with whatever
// libgcc it finds: MinGW's shared libgcc_s_dw2-1.dll when another module
// has brought it into the process, and the DLL's own unwinder then finds
// nothing and ends the process. (libgcc's own table also guards itself with
// a semaphore that it never closes: a handle for every load.) So this one
// takes no registrations: it reads the DLL's own frame section, found
// through the DLL's section headers, wherever crtbegin.o sent its frames.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// The DLL's image, as the linker places it.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace {

// Placed by the link into the DLL's frame section, holding nothing: where it
// lies tells which of the DLL's sections that is. (Its name in the image is
// too long for a section header and lives in a string table that is not
// loaded.)
__attribute__((section(".eh_frame"), used, aligned(4)))
const unsigned char kInFrameSection[0] = {};

// What the unwinder learns with a description (libgcc's dwarf_eh_bases):
// the text and data bases, which are none for these frames, and where the
// function starts.
struct EhBases {
  void* tbase;
  void* dbase;
  void* func;
};

struct FrameSection {
  const unsigned char* begin = nullptr;
  const unsigned char* end = nullptr;
};

// The section of this DLL's image that holds kInFrameSection.
FrameSection OwnFrameSection() {
  const auto* base = reinterpret_cast<const unsigned char*>(&__ImageBase);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + __ImageBase.e_lfanew);
  const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
  const auto marker = static_cast<std::uintptr_t>(kInFrameSection - base);
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section) {
    const std::uintptr_t start = section->VirtualAddress;
    if (marker >= start && marker - start <= section->Misc.VirtualSize) {
      return {base + start, base + start + section->Misc.VirtualSize};
    }
  }
  return {};
}

// DW_EH_PE_* of the pointer encodings.
constexpr unsigned char kOmit = 0xFF;
constexpr unsigned char kIndirect = 0x80;
constexpr unsigned char kAligned = 0x50;

std::uint32_t Read32(const unsigned char* at) {
  std::uint32_t value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// A LEB128 number's bits, how many bits its bytes carried, and its last
// byte (whose bit 6 is the sign of a signed one).
struct Leb128 {
  std::uintptr_t bits = 0;
  unsigned shift = 0;
  unsigned char last = 0;
};

Leb128 ReadLeb128(const unsigned char** at) {
  Leb128 number;
  do {
    number.last = *(*at)++;
    if (number.shift < 8 * sizeof number.bits) {
      number.bits |= static_cast<std::uintptr_t>(number.last & 0x7F)
                     << number.shift;
    }
    number.shift += 7;
  } while (number.last & 0x80);
  return number;
}

std::uintptr_t ReadUleb(const unsigned char** at) {
  return ReadLeb128(at).bits;
}

std::intptr_t ReadSleb(const unsigned char** at) {
  Leb128 number = ReadLeb128(at);
  if (number.shift < 8 * sizeof number.bits && (number.last & 0x40)) {
    number.bits |= ~static_cast<std::uintptr_t>(0) << number.shift;
  }
  return static_cast<std::intptr_t>(number.bits);
}

// Reads a pointer of the given encoding and moves past it; false for an
// encoding this table does not know. Relative to the text or data base,
// which frames registered without bases do not have, it is taken as it is.
bool ReadEncoded(unsigned char encoding, const unsigned char** at,
                 std::uintptr_t* value) {
  if (encoding == kOmit) {
    *value = 0;
    return true;
  }
  const unsigned char* start = *at;
  if (encoding == kAligned) {
    constexpr std::uintptr_t align = sizeof(void*);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    *at = reinterpret_cast<const unsigned char*>((address + align - 1) &
                                                 ~(align - 1));
    std::memcpy(value, *at, sizeof(void*));
    *at += sizeof(void*);
    return true;
  }
  std::uintptr_t result;
  switch (encoding & 0x0F) {
    case 0x00:  // absptr
    case 0x03:  // udata4
    case 0x0B:  // sdata4
      result = Read32(*at);
      *at += 4;
      break;
    case 0x01:  // uleb128
      result = ReadUleb(at);
      break;
    case 0x09:  // sleb128
      result = static_cast<std::uintptr_t>(ReadSleb(at));
      break;
    case 0x02: {  // udata2
      std::uint16_t half;
      std::memcpy(&half, *at, sizeof half);
      result = half;
      *at += 2;
      break;
    }
    case 0x0A: {  // sdata2
      std::int16_t half;
      std::memcpy(&half, *at, sizeof half);
      result = static_cast<std::uintptr_t>(static_cast<std::intptr_t>(half));
      *at += 2;
      break;
    }
    case 0x04:  // udata8
    case 0x0C: {  // sdata8: this is a 32-bit image
      std::uint64_t wide;
      std::memcpy(&wide, *at, sizeof wide);
      result = static_cast<std::uintptr_t>(wide);
      *at += 8;
      break;
    }
    default:
      return false;
  }
  if (result != 0) {
    switch (encoding & 0x70) {
      case 0x00:  // absolute
      case 0x20:  // text-relative, no base
      case 0x30:  // data-relative, no base
        break;
      case 0x10:  // pc-relative
        result += reinterpret_cast<std::uintptr_t>(start);
        break;
      default:
        return false;
    }
    if (encoding & kIndirect) {
      result = *reinterpret_cast<const std::uintptr_t*>(result);
    }
  }
  *value = result;
  return true;
}

// The encoding of the code addresses in the descriptions of a common
// information entry; false when it cannot be read.
bool AddressEncoding(const unsigned char* cie, unsigned char* encoding) {
  const unsigned char* at = cie + 8;  // length, CIE id
  const unsigned char version = *at++;
  const char* augmentation = reinterpret_cast<const char*>(at);
  at += std::strlen(augmentation) + 1;
  *encoding = 0x00;  // absptr, without a 'z' augmentation
  if (augmentation[0] != 'z') return augmentation[0] == '\0';
  ReadUleb(&at);  // code alignment
  ReadSleb(&at);  // data alignment
  if (version == 1) {
    ++at;  // return address register
  } else {
    ReadUleb(&at);
  }
  ReadUleb(&at);  // augmentation data length
  for (const char* c = augmentation + 1; *c != '\0'; ++c) {
    switch (*c) {
      case 'R':
        *encoding = *at++;
        return true;
      case 'P': {
        const unsigned char personality = *at++;
        std::uintptr_t ignored;
        if (!ReadEncoded(personality & 0x7F, &at, &ignored)) return false;
        break;
      }
      case 'L':
        ++at;
        break;
      case 'S':
      case 'B':
        break;
      default:
        return false;
    }
  }
  return true;
}

// The description in `frames` of the code at `pc`, or null. Zero words
// (a terminator, the padding between two objects' frames) are stepped over.
const unsigned char* FindIn(const FrameSection& frames, std::uintptr_t pc,
                            std::uintptr_t* function) {
  const unsigned char* last_cie = nullptr;
  unsigned char encoding = 0;
  for (const unsigned char* entry = frames.begin;
       frames.end - entry >= 8;) {
    const std::uint32_t length = Read32(entry);
    if (length == 0) {
      entry += 4;
      continue;
    }
    // 64-bit lengths are not made for a 32-bit image.
    if (length == 0xFFFFFFFFu ||
        length > static_cast<std::size_t>(frames.end - entry - 4)) {
      return nullptr;
    }
    const unsigned char* next = entry + 4 + length;
    const std::uint32_t cie_delta = Read32(entry + 4);
    if (cie_delta != 0) {  // a description, not a common entry
      const unsigned char* cie = entry + 4 - cie_delta;
      if (cie < frames.begin || cie >= entry) return nullptr;
      if (cie != last_cie) {
        if (!AddressEncoding(cie, &encoding)) return nullptr;
        last_cie = cie;
      }
      const unsigned char* at = entry + 8;
      std::uintptr_t begin = 0;
      std::uintptr_t range = 0;
      if (!ReadEncoded(encoding, &at, &begin) ||
          !ReadEncoded(encoding & 0x0F, &at, &range)) {
        return nullptr;
      }
      // A begin of zero: the code was dropped by the linker.
      if (begin != 0 && pc >= begin && pc - begin < range) {
        *function = begin;
        return entry;
      }
    }
    entry = next;
  }
  return nullptr;
}

}  // namespace

extern "C" {

// crtbegin.o's calls as the DLL starts and goes: nothing to keep, the
// frames are read from the image. Defined here, so that libgcc's table,
// which would take them, is not linked at all.
void __register_frame_info(const void*, void*) {}
void* __deregister_frame_info(const void*) { return nullptr; }

// The unwinder's question: the description of the code at `pc`, which is
// this DLL's (no exception of the DLL passes through another module).
const void* _Unwind_Find_FDE(void* pc, EhBases* bases) {
  std::uintptr_t function = 0;
  const unsigned char* found =
      FindIn(OwnFrameSection(), reinterpret_cast<std::uintptr_t>(pc), &function);
  if (found != nullptr) {
    bases->tbase = nullptr;
    bases->dbase = nullptr;
    bases->func = reinterpret_cast<void*>(function);
  }
  return found;
}

}  // extern "C"
