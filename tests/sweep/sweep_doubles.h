// The registry of the sweep, which it does not disturb: one command's profile.
// Message boxes, the dialog and the module are the shared fakes'.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "core/ports/registry.h"

namespace limesifter::testing {

// A registry that holds at most one profile, the one of `key_path`, and can
// only be read; it counts the keys left open.
class OneProfileRegistry final : public Registry {
 public:
  OneProfileRegistry(std::string key_path, std::optional<std::uint32_t> style)
      : key_path_(std::move(key_path)), style_(style) {}

  std::size_t OpenKeys() const { return open_.size(); }

  RegResult OpenKey(const char* path, RegAccess, RegKey* key) override {
    if (!style_ || key_path_ != path) return kRegFileNotFound;
    *key = next_key_++;
    open_.insert(*key);
    return kRegSuccess;
  }
  RegResult CreateKey(const char*, RegKey*) override { return kRegAccessDenied; }
  RegResult QueryValue(RegKey key, const char* name, std::uint32_t* type,
                       std::uint8_t* data, std::uint32_t* size) override {
    if (open_.count(key) == 0 || std::strcmp(name, "style") != 0) {
      return kRegFileNotFound;
    }
    if (*size < 4) return kRegMoreData;
    for (int i = 0; i < 4; ++i) {
      data[i] = static_cast<std::uint8_t>(*style_ >> (8 * i));
    }
    *type = REG_TYPE_DWORD;
    *size = 4;
    return kRegSuccess;
  }
  RegResult SetValue(RegKey, const char*, std::uint32_t, const std::uint8_t*,
                     std::uint32_t) override {
    return kRegAccessDenied;
  }
  RegResult DeleteValue(RegKey, const char*) override { return kRegAccessDenied; }
  RegResult CloseKey(RegKey key) override {
    return open_.erase(key) == 1 ? kRegSuccess : kRegFileNotFound;
  }
  RegResult DeleteKey(const char*) override { return kRegAccessDenied; }
  bool BeginExclusive() override { return true; }
  void EndExclusive() override {}

 private:
  std::string key_path_;
  std::optional<std::uint32_t> style_;
  std::set<RegKey> open_;
  RegKey next_key_ = 1;
};

}  // namespace limesifter::testing
