// The table of a DLL's DWARF frame descriptions that the unwinder searches
// when an exception is thrown, in place of libgcc's: libgcc 12 guards its
// table with a semaphore that it makes as the DLL's frames are registered
// (at every load) and never closes. This table holds the few frame
// sections registered (the DLL's own, by the start-up code of crtbegin.o)
// behind a slim reader/writer lock, which holds nothing to give back, and
// walks a section's descriptions when asked for the one of an address.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// What the unwinder learns with a description (libgcc's dwarf_eh_bases):
// the text and data bases, which are none for frames registered without
// them, and where the function starts.
struct EhBases {
  void* tbase;
  void* dbase;
  void* func;
};

struct Registration {
  const unsigned char* frames;  // the section, ended by a zero length
  void* object;                 // the registrant's bookkeeping, handed back
};

constexpr int kMaxRegistrations = 8;
SRWLOCK g_lock = SRWLOCK_INIT;
Registration g_registrations[kMaxRegistrations];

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

// The description in `frames` of the code at `pc`, or null.
const unsigned char* FindIn(const unsigned char* frames, std::uintptr_t pc,
                            std::uintptr_t* function) {
  const unsigned char* last_cie = nullptr;
  unsigned char encoding = 0;
  for (const unsigned char* entry = frames;;) {
    const std::uint32_t length = Read32(entry);
    if (length == 0 || length == 0xFFFFFFFFu) return nullptr;  // the end
    const unsigned char* next = entry + 4 + length;
    const std::uint32_t cie_delta = Read32(entry + 4);
    if (cie_delta != 0) {  // a description, not a common entry
      const unsigned char* cie = entry + 4 - cie_delta;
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
}

}  // namespace

extern "C" {

// Called by crtbegin.o as the DLL starts, with its frame section.
void __register_frame_info(const void* frames, void* object) {
  const auto* section = static_cast<const unsigned char*>(frames);
  if (section == nullptr || Read32(section) == 0) return;
  AcquireSRWLockExclusive(&g_lock);
  for (Registration& slot : g_registrations) {
    if (slot.frames == nullptr) {
      slot = {section, object};
      break;
    }
  }
  ReleaseSRWLockExclusive(&g_lock);
}

// Called by crtbegin.o as the DLL goes.
void* __deregister_frame_info(const void* frames) {
  void* object = nullptr;
  AcquireSRWLockExclusive(&g_lock);
  for (Registration& slot : g_registrations) {
    if (slot.frames == frames && frames != nullptr) {
      object = slot.object;
      slot = {nullptr, nullptr};
      break;
    }
  }
  ReleaseSRWLockExclusive(&g_lock);
  return object;
}

// The unwinder's question: the description of the code at `pc`.
const void* _Unwind_Find_FDE(void* pc, EhBases* bases) {
  const auto address = reinterpret_cast<std::uintptr_t>(pc);
  const unsigned char* found = nullptr;
  std::uintptr_t function = 0;
  AcquireSRWLockShared(&g_lock);
  for (const Registration& slot : g_registrations) {
    if (slot.frames != nullptr &&
        (found = FindIn(slot.frames, address, &function)) != nullptr) {
      break;
    }
  }
  ReleaseSRWLockShared(&g_lock);
  if (found != nullptr) {
    bases->tbase = nullptr;
    bases->dbase = nullptr;
    bases->func = reinterpret_cast<void*>(function);
  }
  return found;
}

}  // extern "C"
