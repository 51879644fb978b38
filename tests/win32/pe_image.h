// A reader of 32-bit PE files as bytes, for checking what a built module
// exports and imports without loading it.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/win32_whole_file.h"

namespace limesifter::testing {

// Reads a PE32 file whole into memory, checks its headers once, and then answers questions about
// exports and imports by walking the raw bytes on each call. Parse records the data directories
// and the section table, and both listings start from those. The tables refer to each other by
// RVA, an address relative to the loaded image, so each one passes through Offset to become a
// position in the file. Reads that run off the end give zero, which the listings mostly take as
// the end of a table or an empty field.
struct PeExport {
  std::uint32_t ordinal = 0;
  std::string name;  // empty: exported by ordinal only
  std::uint32_t rva = 0;
};

struct PeImport {
  std::string dll;
  std::vector<std::uint32_t> ordinals;  // imported by ordinal
  std::vector<std::string> names;       // imported by name
};

class PeImage {
 public:
  // nullopt (with `error` saying why) when the file is not a PE32 image.
  static std::optional<PeImage> Read(const std::string& path,
                                     std::string* error) {
    std::optional<std::string> bytes = ReadWholeFile(path);
    if (!bytes) {
      *error = "cannot read " + path;
      return std::nullopt;
    }
    PeImage image;
    image.bytes_.assign(bytes->begin(), bytes->end());
    if (!image.Parse(error)) return std::nullopt;
    return image;
  }

  std::uint16_t machine() const { return machine_; }
  std::uint16_t characteristics() const { return characteristics_; }
  std::uint16_t optional_magic() const { return optional_magic_; }

  std::vector<PeExport> Exports() const {
    std::vector<PeExport> exports;
    const Directory dir = directories_[0];
    if (dir.size == 0) return exports;
    std::optional<std::size_t> at = Offset(dir.rva);
    if (!at) return exports;
    // These fields hold the first ordinal, the number of functions and the number of names,
    // followed by the RVAs of the address, name and ordinal tables.
    const std::uint32_t base = U32(*at + 16);
    const std::uint32_t functions = U32(*at + 20);
    const std::uint32_t names = U32(*at + 24);
    const std::optional<std::size_t> address_table = Offset(U32(*at + 28));
    const std::optional<std::size_t> name_table = Offset(U32(*at + 32));
    const std::optional<std::size_t> ordinal_table = Offset(U32(*at + 36));
    // The name and ordinal tables are needed only when there are names; a DLL that exports by
    // ordinal alone still gets its list.
    if (!address_table || (names > 0 && (!name_table || !ordinal_table))) {
      return exports;
    }
    // The ordinal table holds indexes into the address table, without the base added. With base 5,
    // an index of 2 names the function of ordinal 7. If two names share an index, the later one is
    // kept.
    std::vector<std::string> name_of(functions);
    for (std::uint32_t i = 0; i < names; ++i) {
      std::uint16_t index = U16(*ordinal_table + 2 * i);
      if (index < functions) name_of[index] = String(U32(*name_table + 4 * i));
    }
    for (std::uint32_t i = 0; i < functions; ++i) {
      std::uint32_t rva = U32(*address_table + 4 * i);
      if (rva == 0) continue;  // a gap in the ordinals
      exports.push_back({base + i, name_of[i], rva});
    }
    return exports;
  }

  std::vector<PeImport> Imports() const {
    std::vector<PeImport> imports;
    const Directory dir = directories_[1];
    if (dir.size == 0) return imports;
    std::optional<std::size_t> at = Offset(dir.rva);
    if (!at) return imports;
    // Descriptors are 20 bytes each and end with a zeroed one; the size test also stops the walk
    // where the file ends first.
    for (std::size_t d = *at; d + 20 <= bytes_.size(); d += 20) {
      const std::uint32_t lookup = U32(d);
      const std::uint32_t name = U32(d + 12);
      const std::uint32_t thunks = U32(d + 16);
      if (name == 0 && thunks == 0) break;
      PeImport import;
      import.dll = String(name);
      // The lookup table is preferred because the thunks of a bound image may already hold
      // addresses. If neither can be mapped, the loop does not run and the DLL is listed with no
      // imports.
      std::optional<std::size_t> table = Offset(lookup != 0 ? lookup : thunks);
      for (std::size_t t = table.value_or(bytes_.size());
           t + 4 <= bytes_.size(); t += 4) {
        const std::uint32_t entry = U32(t);
        if (entry == 0) break;
        // The top bit marks an import by ordinal: 0x80000007 is ordinal 7. Otherwise the entry is
        // the RVA of a two-byte hint followed by the name.
        if (entry & 0x80000000u) {
          import.ordinals.push_back(entry & 0xFFFFu);
        } else {
          import.names.push_back(String(entry + 2));  // after the hint
        }
      }
      imports.push_back(import);
    }
    return imports;
  }

 private:
  struct Directory {
    std::uint32_t rva = 0;
    std::uint32_t size = 0;
  };
  struct Section {
    std::uint32_t rva, virtual_size, raw_offset, raw_size;
  };

  bool Parse(std::string* error) {
    if (bytes_.size() < 0x40 || U16(0) != 0x5A4D) {
      *error = "no MZ header";
      return false;
    }
    const std::size_t pe = U32(0x3C);
    // The 24 bytes are the four of the signature and the 20 of the file header.
    if (pe + 24 > bytes_.size() || U32(pe) != 0x00004550) {
      *error = "no PE signature";
      return false;
    }
    machine_ = U16(pe + 4);
    const std::uint16_t sections = U16(pe + 6);
    const std::uint16_t optional_size = U16(pe + 20);
    characteristics_ = U16(pe + 22);
    const std::size_t optional = pe + 24;
    optional_magic_ = U16(optional);
    // Must come before the directories are read, since the offsets 92 and 96 hold only for the
    // PE32 layout.
    if (optional_magic_ != 0x10B) {
      *error = "not a PE32 image";
      return false;
    }
    const std::uint32_t directory_count = U32(optional + 92);
    // Directories the file does not declare keep size 0, so their listing comes back empty.
    for (std::uint32_t i = 0; i < directory_count && i < 16; ++i) {
      directories_[i] = {U32(optional + 96 + 8 * i),
                         U32(optional + 100 + 8 * i)};
    }
    const std::size_t table = optional + optional_size;
    for (std::uint16_t i = 0; i < sections; ++i) {
      const std::size_t s = table + 40 * i;
      if (s + 40 > bytes_.size()) {
        *error = "section table cut short";
        return false;
      }
      // The header stores the virtual size before the RVA, so the offsets are out of order here to
      // match Section's fields.
      sections_.push_back({U32(s + 12), U32(s + 8), U32(s + 20), U32(s + 16)});
    }
    return true;
  }

  std::optional<std::size_t> Offset(std::uint32_t rva) const {
    for (const Section& s : sections_) {
      // The larger size is used, as raw data is padded and may exceed the virtual size. With a
      // section at RVA 0x1000 and raw offset 0x400, RVA 0x1010 maps to 0x410.
      const std::uint32_t span =
          s.virtual_size > s.raw_size ? s.virtual_size : s.raw_size;
      if (rva >= s.rva && rva < s.rva + span) {
        std::size_t offset = s.raw_offset + (rva - s.rva);
        if (offset < bytes_.size()) return offset;
      }
    }
    return std::nullopt;
  }

  std::uint16_t U16(std::size_t at) const {
    if (at + 2 > bytes_.size()) return 0;
    // Little-endian; the unsigned casts keep bytes of 0x80 and above from being sign-extended into
    // the other half.
    return static_cast<std::uint16_t>(
        static_cast<unsigned char>(bytes_[at]) |
        static_cast<unsigned char>(bytes_[at + 1]) << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    return static_cast<std::uint32_t>(U16(at)) |
           static_cast<std::uint32_t>(U16(at + 2)) << 16;
  }
  std::string String(std::uint32_t rva) const {
    std::optional<std::size_t> at = Offset(rva);
    // An unmappable name shows up as this text in the listing, and the walk goes on.
    if (!at) return "<bad rva>";
    std::string text;
    for (std::size_t i = *at; i < bytes_.size() && bytes_[i] != '\0'; ++i) {
      text += bytes_[i];
    }
    return text;
  }

  std::vector<char> bytes_;
  std::uint16_t machine_ = 0;
  std::uint16_t characteristics_ = 0;
  std::uint16_t optional_magic_ = 0;
  Directory directories_[16];
  std::vector<Section> sections_;
};

}  // namespace limesifter::testing
