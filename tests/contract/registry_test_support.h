// Helpers shared by the registry suites: byte strings, a key that closes
// itself, and reading/seeding values through the Registry interface alone.
//
// The typed suites take an environment type with
//   Registry& registry();
//   std::optional<std::size_t> OpenKeys();  // keys left open; nullopt when
//                                           // the registry cannot count them
// constructed afresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ports/registry.h"

namespace limesifter::testing {

using Bytes = std::vector<std::uint8_t>;

// Windows' answers beyond those registry.h names.
constexpr RegResult kExpectInvalidHandle = 6;
constexpr RegResult kExpectKeyDeleted = 1018;

inline Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

// An open key, closed when it goes out of scope.
class HeldKey {
 public:
  explicit HeldKey(Registry& registry) : registry_(registry) {}
  ~HeldKey() { Close(); }
  HeldKey(const HeldKey&) = delete;
  HeldKey& operator=(const HeldKey&) = delete;

  RegResult Open(const std::string& path, RegAccess access) {
    Close();
    return registry_.OpenKey(path.c_str(), access, &key_);
  }
  RegResult Create(const std::string& path) {
    Close();
    return registry_.CreateKey(path.c_str(), &key_);
  }
  RegResult Close() {
    RegResult result = key_ != 0 ? registry_.CloseKey(key_) : kRegSuccess;
    key_ = 0;
    return result;
  }
  RegKey get() const { return key_; }

 private:
  Registry& registry_;
  RegKey key_ = 0;
};

struct ReadBack {
  RegResult result = -1;
  std::uint32_t type = 0;
  Bytes data;
};

// Opens `path` for reading and reads one value in full.
inline ReadBack ReadValue(Registry& registry, const std::string& path,
                          const char* name) {
  ReadBack read;
  HeldKey key(registry);
  read.result = key.Open(path, RegAccess::kRead);
  if (read.result != kRegSuccess) return read;
  std::uint32_t size = 0;
  read.result = registry.QueryValue(key.get(), name, &read.type, nullptr, &size);
  if (read.result != kRegSuccess) return read;
  read.data.assign(size, 0);
  read.result = registry.QueryValue(key.get(), name, &read.type,
                                    read.data.data(), &size);
  read.data.resize(size);
  return read;
}

// Whether `path` opens, closing it again.
inline RegResult OpenResult(Registry& registry, const std::string& path) {
  HeldKey key(registry);
  return key.Open(path, RegAccess::kRead);
}

// Creates `path` with its parents and sets one value.
inline void SeedValue(Registry& registry, const std::string& path,
                      const char* name, std::uint32_t type, const Bytes& data) {
  HeldKey key(registry);
  ASSERT_EQ(key.Create(path), kRegSuccess) << path;
  ASSERT_EQ(registry.SetValue(key.get(), name, type, data.data(),
                              static_cast<std::uint32_t>(data.size())),
            kRegSuccess)
      << path;
}

inline void SeedKey(Registry& registry, const std::string& path) {
  HeldKey key(registry);
  ASSERT_EQ(key.Create(path), kRegSuccess) << path;
}

// Shows bytes of code page 932 in failure messages without the terminal
// having to decode them.
inline std::string Escaped(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string shown;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  return shown;
}

}  // namespace limesifter::testing
