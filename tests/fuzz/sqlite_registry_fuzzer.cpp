// The SQLite registry under any sequence of operations, with any key paths,
// value names and bytes: it answers each call as the in-memory registry of
// the tests does (both follow the same rules), and on its own it keeps the
// rules the profile store relies on: a leading separator is a bad path, the
// root cannot be deleted, missing pointers are refused, doubled and trailing
// separators and the case of ASCII letters name the same key, a value reads
// back as written, a short buffer gets the size and nothing else, and every
// open key is counted until it is closed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/text/path_split.h"
#include "platform/posix/sqlite_registry.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using limesifter::IsCp932LeadByte;
using limesifter::RegAccess;
using limesifter::RegKey;
using limesifter::RegResult;
using limesifter::fuzz::Escaped;
using limesifter::posix::SqliteRegistry;
using limesifter::testing::MemoryRegistry;

constexpr RegResult kInvalidParameter = 87;
constexpr RegResult kBadPathname = 161;
constexpr RegResult kNoAccess = 998;

// Pieces that paths and names are made of: the plug-in's own key, letters in
// both cases, separators, and characters of code page 932 whose trail byte is
// '\' (ソ, 表) or an ASCII letter (ア is 83 41), a lone lead byte.
const char* const kPieces[] = {
    "Software\\FujiXerox\\MPM3\\MPWS\\PLUGGEDIN",
    "SOFTWARE\\fujixerox\\mpm3\\mpws\\pluggedin",
    "LimeSifter",
    "LimeSifter01",
    "a",
    "A",
    "b",
    "\\",
    "\\\\",
    "\x83\x5c",
    "\x95\x5c",
    "\x83\x41",
    "\x83\x61",
    "\x81",
    "style",
    "Style",
    "",
};
constexpr std::size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];

// Takes the input apart byte by byte; past its end every read is 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) word = word << 8 | Byte();
    return word;
  }
  std::vector<std::uint8_t> Bytes(std::size_t most) {
    std::size_t count = Byte() % (most + 1);
    std::vector<std::uint8_t> bytes;
    while (count-- > 0 && !empty()) bytes.push_back(Byte());
    return bytes;
  }
  // A C string: pieces, or raw bytes (without NUL) from the input.
  std::string Text() {
    const std::uint8_t how = Byte();
    std::string text;
    if (how & 0x80) {
      for (std::uint8_t b : Bytes(24)) {
        if (b != 0) text += static_cast<char>(b);
      }
    } else {
      for (int pieces = how % 8; pieces > 0; --pieces) {
        text += kPieces[Byte() % kPieceCount];
      }
    }
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// The same key opened in both registries.
struct KeyPair {
  RegKey sqlite = 0;
  RegKey memory = 0;
  RegAccess access = RegAccess::kRead;
};

// A path that names the same key: doubled separators, one at the end, and
// ASCII letters (single-byte characters only) in the other case. (No
// separator goes after a lone lead byte at the end: it would pair with it.)
std::string SameKeyOtherwise(const std::string& path) {
  std::string other;
  bool lone_lead_byte = false;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (IsCp932LeadByte(static_cast<unsigned char>(c))) {
      other += c;
      if (i + 1 < path.size()) {
        other += path[++i];
      } else {
        lone_lead_byte = true;
      }
    } else if (c == '\\') {
      other += "\\\\";
    } else if (c >= 'a' && c <= 'z') {
      other += static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      other += static_cast<char>(c - 'A' + 'a');
    } else {
      other += c;
    }
  }
  return lone_lead_byte ? other : other + "\\";
}

class Run {
 public:
  Run() : sqlite_(":memory:") {}

  void Step(Input& in) {
    switch (in.Byte() % 10) {
      case 0:
        Open(in);
        break;
      case 1:
        Create(in);
        break;
      case 2:
        Close(in);
        break;
      case 3:
        Set(in);
        break;
      case 4:
        Query(in);
        break;
      case 5:
        DeleteValue(in);
        break;
      case 6:
        DeleteKey(in);
        break;
      case 7:
        Exclusive();
        break;
      case 8:
        MissingPointers(in);
        break;
      case 9:
        OtherSpelling(in);
        break;
    }
    FUZZ_CHECK(sqlite_.OpenHandleCount() == open_.size(),
               Log("open keys: " + std::to_string(sqlite_.OpenHandleCount()) +
                   " counted, " + std::to_string(open_.size()) + " open"));
    FUZZ_CHECK(memory_.OpenKeyCount() == open_.size(), Log("the fake's count"));
  }

  void Finish() {
    if (in_exclusive_) sqlite_.EndExclusive();
    for (const KeyPair& pair : open_) {
      FUZZ_CHECK(sqlite_.CloseKey(pair.sqlite) == 0, Log("closing at the end"));
      memory_.CloseKey(pair.memory);
    }
    open_.clear();
    FUZZ_CHECK(sqlite_.OpenHandleCount() == 0, Log("keys left open"));
  }

 private:
  std::string Log(const std::string& what) const {
    return what + "; calls:" + log_;
  }
  void Note(const std::string& call) { log_ += "\n    " + call; }

  // Both registries answered alike.
  void Same(RegResult sqlite, RegResult memory, const std::string& call) {
    FUZZ_CHECK(sqlite == memory,
               Log("SQLite answers " + std::to_string(sqlite) +
                   ", the in-memory registry " + std::to_string(memory) +
                   " to " + call));
  }

  static RegAccess AccessOf(std::uint8_t byte) {
    switch (byte % 3) {
      case 0:
        return RegAccess::kRead;
      case 1:
        return RegAccess::kSetValue;
      default:
        return RegAccess::kAllAccess;
    }
  }

  // An open pair, or (index past the end) one that is not open.
  KeyPair Pick(Input& in) {
    const std::size_t index = in.Byte() % (open_.size() + 1);
    if (index < open_.size()) return open_[index];
    return closed_.empty() ? KeyPair{} : closed_.back();
  }

  void Opened(RegResult result, RegKey sqlite, RegKey memory,
              RegAccess access) {
    if (result == 0) open_.push_back({sqlite, memory, access});
  }

  void CheckBadPath(const std::string& path, RegResult result,
                    const std::string& call) {
    if (!path.empty() && path[0] == '\\') {
      FUZZ_CHECK(result == kBadPathname,
                 Log(call + " of a path with a leading separator"));
    }
  }

  void Open(Input& in) {
    const std::string path = in.Text();
    const RegAccess access = AccessOf(in.Byte());
    const bool null_path = path.empty() && (in.Byte() & 1);
    const char* p = null_path ? nullptr : path.c_str();
    const std::string call =
        "OpenKey(" + (null_path ? "null" : "\"" + Escaped(path) + "\"") + ")";
    Note(call);
    RegKey s = 0, m = 0;
    const RegResult rs = sqlite_.OpenKey(p, access, &s);
    Same(rs, memory_.OpenKey(p, access, &m), call);
    CheckBadPath(path, rs, call);
    Opened(rs, s, m, access);
  }

  void Create(Input& in) {
    const std::string path = in.Text();
    const std::string call = "CreateKey(\"" + Escaped(path) + "\")";
    Note(call);
    RegKey s = 0, m = 0;
    const RegResult rs = sqlite_.CreateKey(path.c_str(), &s);
    Same(rs, memory_.CreateKey(path.c_str(), &m), call);
    CheckBadPath(path, rs, call);
    Opened(rs, s, m, RegAccess::kAllAccess);
  }

  void Close(Input& in) {
    const KeyPair pair = Pick(in);
    Note("CloseKey");
    const RegResult rs = sqlite_.CloseKey(pair.sqlite);
    Same(rs, memory_.CloseKey(pair.memory), "CloseKey");
    for (std::size_t i = 0; i < open_.size(); ++i) {
      if (open_[i].sqlite == pair.sqlite) {
        FUZZ_CHECK(rs == 0, Log("closing an open key"));
        closed_.push_back(open_[i]);
        open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
    FUZZ_CHECK(rs != 0, Log("closing a key that is not open"));
  }

  const char* Name(Input& in, std::string* storage) {
    *storage = in.Text();
    return (storage->empty() && (in.Byte() & 1)) ? nullptr : storage->c_str();
  }

  void Set(Input& in) {
    const KeyPair pair = Pick(in);
    std::string storage;
    const char* name = Name(in, &storage);
    const std::uint32_t type = (in.Byte() & 1) ? in.Word() : in.Byte() % 12;
    const std::vector<std::uint8_t> bytes = in.Bytes(64);
    // Mostly the bytes; sometimes no data pointer, of no size or of some.
    const std::uint8_t shape = in.Byte() % 8;
    const std::uint8_t* data = shape <= 1 ? nullptr : bytes.data();
    std::uint32_t size = static_cast<std::uint32_t>(bytes.size());
    if (shape == 0) size = 0;
    if (shape == 1) size += 1;
    const std::string call = "SetValue(\"" + Escaped(storage) + "\", type " +
                             std::to_string(type) + ", " +
                             std::to_string(size) +
                             (data == nullptr ? " bytes at null)" : " bytes)");
    Note(call);
    const RegResult rs = sqlite_.SetValue(pair.sqlite, name, type, data, size);
    Same(rs, memory_.SetValue(pair.memory, name, type, data, size), call);
    if (data == nullptr && size != 0 && rs != 6) {
      FUZZ_CHECK(rs == kNoAccess || rs == 5, Log(call));
    }
    if (rs != 0 || pair.access == RegAccess::kSetValue) return;
    // It reads back as written.
    std::uint32_t read_type = 0;
    std::vector<std::uint8_t> read(size + 1, 0xA5);
    std::uint32_t read_size = static_cast<std::uint32_t>(read.size());
    FUZZ_CHECK(sqlite_.QueryValue(pair.sqlite, name, &read_type, read.data(),
                                  &read_size) == 0,
               Log("reading back " + call));
    FUZZ_CHECK(read_type == type && read_size == size &&
                   std::equal(read.begin(), read.begin() + size,
                              data == nullptr ? read.begin() : bytes.begin()) &&
                   read[size] == 0xA5,
               Log("read back otherwise: " + call));
  }

  void Query(Input& in) {
    const KeyPair pair = Pick(in);
    std::string storage;
    const char* name = Name(in, &storage);
    // A buffer of up to 70 bytes or none; its size, or no size pointer; a
    // type pointer or none.
    const std::uint8_t shape = in.Byte();
    const bool with_buffer = (shape & 1) != 0;
    const bool with_size = (shape & 2) == 0;
    const bool with_type = (shape & 4) != 0;
    const std::uint32_t capacity = in.Byte() % 71;
    std::vector<std::uint8_t> s_data(capacity + 8, 0x5A),
        m_data(capacity + 8, 0x5A);
    std::uint32_t s_size = capacity, m_size = capacity;
    std::uint32_t s_type = 0xDEAD, m_type = 0xDEAD;
    const std::string call = "QueryValue(\"" + Escaped(storage) +
                             "\", buffer " +
                             (with_buffer ? std::to_string(capacity) : "none") +
                             (with_size ? "" : ", no size") + ")";
    Note(call);
    const RegResult rs = sqlite_.QueryValue(
        pair.sqlite, name, with_type ? &s_type : nullptr,
        with_buffer ? s_data.data() : nullptr, with_size ? &s_size : nullptr);
    const RegResult rm = memory_.QueryValue(
        pair.memory, name, with_type ? &m_type : nullptr,
        with_buffer ? m_data.data() : nullptr, with_size ? &m_size : nullptr);
    Same(rs, rm, call);
    FUZZ_CHECK(s_type == m_type && s_size == m_size && s_data == m_data,
               Log("answers differ: " + call));
    if (with_buffer && !with_size) {
      FUZZ_CHECK(rs == kInvalidParameter || rs == 6 || rs == 5, Log(call));
    }
    if (rs == 234) {
      // Too short: the size needed, and the buffer untouched.
      FUZZ_CHECK(s_size > capacity &&
                     s_data == std::vector<std::uint8_t>(capacity + 8, 0x5A),
                 Log(call));
    }
    if (rs == 0 && with_buffer) {
      FUZZ_CHECK(s_size <= capacity &&
                     std::all_of(s_data.begin() + s_size, s_data.end(),
                                 [](std::uint8_t b) { return b == 0x5A; }),
                 Log("written beyond the value: " + call));
    }
  }

  void DeleteValue(Input& in) {
    const KeyPair pair = Pick(in);
    std::string storage;
    const char* name = Name(in, &storage);
    const std::string call = "DeleteValue(\"" + Escaped(storage) + "\")";
    Note(call);
    Same(sqlite_.DeleteValue(pair.sqlite, name),
         memory_.DeleteValue(pair.memory, name), call);
  }

  void DeleteKey(Input& in) {
    const std::string path = in.Text();
    const bool null_path = path.empty() && (in.Byte() & 1);
    const char* p = null_path ? nullptr : path.c_str();
    const std::string call =
        "DeleteKey(" + (null_path ? "null" : "\"" + Escaped(path) + "\"") + ")";
    Note(call);
    const RegResult rs = sqlite_.DeleteKey(p);
    Same(rs, memory_.DeleteKey(p), call);
    CheckBadPath(path, rs, call);
    if (null_path) FUZZ_CHECK(rs == kInvalidParameter, Log(call));
    if (!null_path && path.empty())
      FUZZ_CHECK(rs == 5, Log(call + ": the root"));
  }

  // Only the SQLite registry holds a lock; the fake just counts sections.
  void Exclusive() {
    Note(in_exclusive_ ? "EndExclusive" : "BeginExclusive");
    if (in_exclusive_) {
      sqlite_.EndExclusive();
      in_exclusive_ = false;
      return;
    }
    FUZZ_CHECK(sqlite_.BeginExclusive(), Log("BeginExclusive refused"));
    FUZZ_CHECK(!sqlite_.BeginExclusive(), Log("BeginExclusive taken twice"));
    in_exclusive_ = true;
  }

  void MissingPointers(Input& in) {
    const std::string path = in.Text();
    const std::string shown = "\"" + Escaped(path) + "\"";
    Note("OpenKey/CreateKey(" + shown + ") without a key pointer");
    const RegResult open =
        sqlite_.OpenKey(path.c_str(), AccessOf(in.Byte()), nullptr);
    const RegResult create = sqlite_.CreateKey(path.c_str(), nullptr);
    FUZZ_CHECK(
        open == kInvalidParameter && create == kInvalidParameter,
        Log("answers " + std::to_string(open) + ", " + std::to_string(create)));
  }

  // A key opens under another spelling of its path, as the same key.
  void OtherSpelling(Input& in) {
    const std::string path = in.Text();
    if (path.empty() || path[0] == '\\') return;
    const std::string other = SameKeyOtherwise(path);
    Note("OpenKey(\"" + Escaped(path) + "\") and as \"" + Escaped(other) +
         "\"");
    RegKey first = 0, second = 0;
    const RegResult a =
        sqlite_.OpenKey(path.c_str(), RegAccess::kAllAccess, &first);
    const RegResult b =
        sqlite_.OpenKey(other.c_str(), RegAccess::kAllAccess, &second);
    FUZZ_CHECK(a == b,
               Log("answers " + std::to_string(a) + ", " + std::to_string(b)));
    if (a != 0 || b != 0) {
      if (a == 0) sqlite_.CloseKey(first);
      if (b == 0) sqlite_.CloseKey(second);
      return;
    }
    // What is written through one is read through the other (a value of a
    // name of its own, unless the input made one so named).
    std::uint32_t existing = 0;
    if (sqlite_.QueryValue(first, "same key?", nullptr, nullptr, &existing) !=
        2) {
      sqlite_.CloseKey(first);
      sqlite_.CloseKey(second);
      return;
    }
    const std::uint8_t mark[] = {in.Byte(), in.Byte()};
    FUZZ_CHECK(sqlite_.SetValue(first, "same key?", 3, mark, 2) == 0,
               Log("set"));
    std::uint8_t read[2] = {};
    std::uint32_t size = 2;
    FUZZ_CHECK(
        sqlite_.QueryValue(second, "SAME KEY?", nullptr, read, &size) == 0 &&
            size == 2 && read[0] == mark[0] && read[1] == mark[1],
        Log("not the same key"));
    FUZZ_CHECK(sqlite_.DeleteValue(second, "same key?") == 0, Log("delete"));
    FUZZ_CHECK(sqlite_.CloseKey(first) == 0 && sqlite_.CloseKey(second) == 0,
               Log("close"));
  }

  SqliteRegistry sqlite_;
  MemoryRegistry memory_;
  std::vector<KeyPair> open_;
  std::vector<KeyPair> closed_;
  bool in_exclusive_ = false;
  std::string log_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Input in(data, size);
  Run run;
  for (int steps = 0; !in.empty() && steps < 64; ++steps) run.Step(in);
  run.Finish();
  return 0;
}
