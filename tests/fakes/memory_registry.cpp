/*
 * Plays the registry calls over two maps: keys by folded path, and open handles that refer to a
 * key by its id. A call logs its line first, then lets a queued failure answer in its place, and
 * only then looks at its arguments, its handle and the data. Paths and value names go through the
 * same folding everywhere, so seeding, inspection and the calls themselves meet the same entries.
 * The constructor makes the root key, and DeleteKey refuses to remove it, so path walks can start
 * from it.
 */
#include "tests/fakes/memory_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace limesifter::testing {
namespace {

constexpr RegResult kInvalidHandle = 6;      // ERROR_INVALID_HANDLE
constexpr RegResult kInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
constexpr RegResult kBadPathname = 161;      // ERROR_BAD_PATHNAME
constexpr RegResult kKeyDeleted = 1018;      // ERROR_KEY_DELETED
constexpr RegResult kNoAccess = 998;         // ERROR_NOACCESS

// Code page 932: the bytes that begin a double-byte character.
bool IsLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9f) || (c >= 0xe0 && c <= 0xfc);
}

// Splits `text` into characters of one or two bytes.
std::vector<std::string> Chars(const char* text) {
  std::vector<std::string> chars;
  for (const char* p = text; p != nullptr && *p != '\0';) {
    // A lead byte at the very end counts as one character, so the scan does not step over the
    // terminator. A second byte may have the code of '\': 0x83 0x5C comes out as one character and
    // is not taken for a separator.
    std::size_t count =
        IsLeadByte(static_cast<unsigned char>(*p)) && p[1] != '\0' ? 2 : 1;
    chars.emplace_back(p, count);
    p += count;
  }
  return chars;
}

// Lowers ASCII letters only. A double-byte character is returned unchanged even if its second byte
// lies in A to Z, as in 0x83 0x41.
std::string FoldChar(const std::string& c) {
  if (c.size() == 1 && c[0] >= 'A' && c[0] <= 'Z') {
    return std::string(1, static_cast<char>(c[0] - 'A' + 'a'));
  }
  return c;
}

// Null gives no characters and folds to "", so a null value name and an empty one reach the same
// entry.
std::string Fold(const char* name) {
  std::string folded;
  for (const std::string& c : Chars(name)) folded += FoldChar(c);
  return folded;
}

// A path by components: names keeps the spelling given, folded makes the map key, and both have
// the same length. For Software\X, depth 0 gives "" (the root), depth 1 software and depth 2
// software\x.
struct KeyPath {
  std::vector<std::string> names;
  std::vector<std::string> folded;

  std::string FoldedPrefix(std::size_t depth) const {
    std::string path;
    for (std::size_t i = 0; i < depth; ++i) {
      if (i != 0) path += '\\';
      path += folded[i];
    }
    return path;
  }
  std::string Folded() const { return FoldedPrefix(folded.size()); }
};

// Null and "" name the root; a leading '\' is malformed; empty components
// (doubled or trailing separators) are skipped.
bool Parse(const char* path, KeyPath* out) {
  if (path != nullptr && *path == '\\') return false;
  std::string name;
  std::string folded;
  for (const std::string& c : Chars(path)) {
    if (c == "\\") {
      if (!name.empty()) {
        out->names.push_back(std::move(name));
        out->folded.push_back(std::move(folded));
      }
      // A moved-from string has no specified content, so both are cleared before the next
      // component.
      name.clear();
      folded.clear();
    } else {
      name += c;
      folded += FoldChar(c);
    }
  }
  // The last component has no separator behind it that would have stored it.
  if (!name.empty()) {
    out->names.push_back(std::move(name));
    out->folded.push_back(std::move(folded));
  }
  return true;
}

const char* AccessName(RegAccess access) {
  switch (access) {
    case RegAccess::kRead:
      return "read";
    case RegAccess::kSetValue:
      return "set_value";
    case RegAccess::kAllAccess:
      return "all_access";
  }
  return "?";
}

std::string Text(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

MemoryRegistry::MemoryRegistry() {
  keys_[""].id = next_key_id_++;
}

void MemoryRegistry::FailNext(RegOp op, RegResult code) {
  failures_[op].push_back(code);
}

// Takes the oldest code queued for op. A queued kRegSuccess counts too: the call then answers
// success without doing its work. When this returns false, code is left unset and must not be
// read.
bool MemoryRegistry::Injected(RegOp op, RegResult* code) {
  auto found = failures_.find(op);
  if (found == failures_.end() || found->second.empty()) return false;
  *code = found->second.front();
  found->second.pop_front();
  return true;
}

std::string MemoryRegistry::LogKey(RegKey key) const {
  auto found = handles_.find(key);
  return found != handles_.end() ? found->second.path : "?";
}

// Walks down from the root and makes the levels that are missing; existing ones keep their id,
// values and first spelling. With no names it returns the root. A std::map does not move its
// entries, so the pointer stays good until that key is erased.
MemoryRegistry::Key* MemoryRegistry::CreatePath(
    const std::vector<std::string>& names,
    const std::vector<std::string>& folded) {
  KeyPath path{names, folded};
  Key* key = &keys_[""];
  for (std::size_t depth = 1; depth <= names.size(); ++depth) {
    std::string full = path.FoldedPrefix(depth);
    auto found = keys_.find(full);
    if (found == keys_.end()) {
      Key created;
      created.id = next_key_id_++;
      created.name = names[depth - 1];
      created.parent = path.FoldedPrefix(depth - 1);
      found = keys_.emplace(full, std::move(created)).first;
    }
    key = &found->second;
  }
  return key;
}

// Sets handle before it looks for the key, so after kKeyDeleted the caller may still read the
// handle's access, but not found. Keys are matched by id, not path: one deleted and made again has
// a new id, and handles to the old one go on answering kKeyDeleted.
RegResult MemoryRegistry::Resolve(RegKey key, Handle** handle, Key** found) {
  auto open = handles_.find(key);
  if (open == handles_.end()) return kInvalidHandle;
  *handle = &open->second;
  for (auto& [path, candidate] : keys_) {
    if (candidate.id == open->second.key_id) {
      *found = &candidate;
      return kRegSuccess;
    }
  }
  return kKeyDeleted;
}

RegResult MemoryRegistry::OpenKey(const char* path, RegAccess access,
                                  RegKey* key) {
  log_.push_back("RegOpenKeyExA path=" + Text(path) + " access=" +
                 AccessName(access));
  if (RegResult code; Injected(RegOp::kOpenKey, &code)) return code;
  if (key == nullptr) return kInvalidParameter;
  KeyPath parsed;
  if (!Parse(path, &parsed)) return kBadPathname;
  auto found = keys_.find(parsed.Folded());
  if (found == keys_.end()) return kRegFileNotFound;
  *key = next_handle_++;
  // Keeps the id instead of a pointer, since the key may be deleted while the handle is open.
  handles_[*key] = Handle{found->second.id, access, Text(path)};
  return kRegSuccess;
}

RegResult MemoryRegistry::CreateKey(const char* path, RegKey* key) {
  log_.push_back("RegCreateKeyExA path=" + Text(path));
  if (RegResult code; Injected(RegOp::kCreateKey, &code)) return code;
  if (key == nullptr) return kInvalidParameter;
  KeyPath parsed;
  if (!Parse(path, &parsed)) return kBadPathname;
  // An existing key is opened with its values untouched; either way the handle gets full access.
  Key* created = CreatePath(parsed.names, parsed.folded);
  *key = next_handle_++;
  handles_[*key] = Handle{created->id, RegAccess::kAllAccess, Text(path)};
  return kRegSuccess;
}

RegResult MemoryRegistry::QueryValue(RegKey key, const char* name,
                                     std::uint32_t* type, std::uint8_t* data,
                                     std::uint32_t* size) {
  log_.push_back("RegQueryValueExA key=" + LogKey(key) + " name=" + Text(name));
  if (RegResult code; Injected(RegOp::kQueryValue, &code)) return code;
  Handle* handle = nullptr;
  Key* found = nullptr;
  RegResult resolved = Resolve(key, &handle, &found);
  // Only an unknown handle ends the call here. Access and arguments are judged before a deleted
  // key is reported, so a kSetValue handle to a deleted key answers kRegAccessDenied, not
  // kKeyDeleted.
  if (resolved == kInvalidHandle) return resolved;
  if (handle->access == RegAccess::kSetValue) return kRegAccessDenied;
  if (data != nullptr && size == nullptr) return kInvalidParameter;
  if (resolved != kRegSuccess) return resolved;
  auto value = found->values.find(Fold(name));
  if (value == found->values.end()) return kRegFileNotFound;
  const StoredValue& stored = value->second.stored;
  const auto needed = static_cast<std::uint32_t>(stored.data.size());
  if (type != nullptr) *type = stored.type;
  // A buffer that is too small gets no bytes, just the type and the size needed: 4 stored bytes
  // asked for with size 2 give kRegMoreData and size 4. With null data the size is reported with
  // success.
  if (data != nullptr && *size < needed) {
    *size = needed;
    return kRegMoreData;
  }
  if (data != nullptr) std::copy(stored.data.begin(), stored.data.end(), data);
  if (size != nullptr) *size = needed;
  return kRegSuccess;
}

RegResult MemoryRegistry::SetValue(RegKey key, const char* name,
                                   std::uint32_t type, const std::uint8_t* data,
                                   std::uint32_t size) {
  log_.push_back("RegSetValueExA key=" + LogKey(key) + " name=" + Text(name) +
                 " type=" + std::to_string(type) +
                 " size=" + std::to_string(size));
  if (RegResult code; Injected(RegOp::kSetValue, &code)) return code;
  Handle* handle = nullptr;
  Key* found = nullptr;
  RegResult resolved = Resolve(key, &handle, &found);
  if (resolved == kInvalidHandle) return resolved;
  if (handle->access == RegAccess::kRead) return kRegAccessDenied;
  // Null data is accepted with size 0 and stores an empty value.
  if (data == nullptr && size != 0) return kNoAccess;
  if (resolved != kRegSuccess) return resolved;
  Value& value = found->values[Fold(name)];
  // A later write in another case, STYLE after style, replaces type and data but keeps the first
  // spelling.
  if (value.name.empty()) value.name = Text(name);
  value.stored.type = type;
  value.stored.data.assign(data, data + size);
  return kRegSuccess;
}

RegResult MemoryRegistry::DeleteValue(RegKey key, const char* name) {
  log_.push_back("RegDeleteValueA key=" + LogKey(key) + " name=" + Text(name));
  if (RegResult code; Injected(RegOp::kDeleteValue, &code)) return code;
  Handle* handle = nullptr;
  Key* found = nullptr;
  RegResult resolved = Resolve(key, &handle, &found);
  if (resolved == kInvalidHandle) return resolved;
  if (handle->access == RegAccess::kRead) return kRegAccessDenied;
  if (resolved != kRegSuccess) return resolved;
  return found->values.erase(Fold(name)) != 0 ? kRegSuccess : kRegFileNotFound;
}

RegResult MemoryRegistry::CloseKey(RegKey key) {
  // Logged before the handle is erased, as LogKey can name only a handle that is still open.
  log_.push_back("RegCloseKey key=" + LogKey(key));
  if (RegResult code; Injected(RegOp::kCloseKey, &code)) {
    handles_.erase(key);
    return code;
  }
  return handles_.erase(key) != 0 ? kRegSuccess : kInvalidHandle;
}

RegResult MemoryRegistry::DeleteKey(const char* path) {
  log_.push_back("RegDeleteKeyA path=" + Text(path));
  if (RegResult code; Injected(RegOp::kDeleteKey, &code)) return code;
  if (path == nullptr) return kInvalidParameter;
  KeyPath parsed;
  if (!Parse(path, &parsed)) return kBadPathname;
  if (parsed.names.empty()) return kRegAccessDenied;  // the hive's root
  const std::string folded = parsed.Folded();
  auto found = keys_.find(folded);
  if (found == keys_.end()) return kRegFileNotFound;
  // Looking for direct children is enough, because CreatePath makes all levels in between.
  // Refusing here keeps the rule that a key's parent is in the map.
  bool has_subkeys = std::any_of(keys_.begin(), keys_.end(), [&](const auto& k) {
    return k.first != "" && k.second.parent == folded;
  });
  if (has_subkeys) return kRegAccessDenied;
  // Handles to the key stay in handles_ and count as open until they are closed.
  keys_.erase(found);  // with its values
  return kRegSuccess;
}

void MemoryRegistry::PutKey(const std::string& path) {
  KeyPath parsed;
  if (!Parse(path.c_str(), &parsed)) {
    // ADD_FAILURE marks the test as failed but lets it run on, hence the return.
    ADD_FAILURE() << "malformed registry path: " << path;
    return;
  }
  CreatePath(parsed.names, parsed.folded);
}

void MemoryRegistry::PutValue(const std::string& path, const std::string& name,
                              std::uint32_t type,
                              std::vector<std::uint8_t> data) {
  KeyPath parsed;
  if (!Parse(path.c_str(), &parsed)) {
    ADD_FAILURE() << "malformed registry path: " << path;
    return;
  }
  Value& value = CreatePath(parsed.names, parsed.folded)->values[Fold(name.c_str())];
  if (value.name.empty()) value.name = name;
  value.stored = StoredValue{type, std::move(data)};
}

bool MemoryRegistry::KeyExists(const std::string& path) const {
  KeyPath parsed;
  return Parse(path.c_str(), &parsed) && keys_.count(parsed.Folded()) != 0;
}

// Returns a copy. A malformed path, a missing key and a missing value all give nullopt.
std::optional<StoredValue> MemoryRegistry::GetValue(
    const std::string& path, const std::string& name) const {
  KeyPath parsed;
  if (!Parse(path.c_str(), &parsed)) return std::nullopt;
  auto key = keys_.find(parsed.Folded());
  if (key == keys_.end()) return std::nullopt;
  auto value = key->second.values.find(Fold(name.c_str()));
  if (value == key->second.values.end()) return std::nullopt;
  return value->second.stored;
}

bool MemoryRegistry::BeginExclusive() {
  log_.push_back("BeginExclusive");
  // The failure is used up by one call and leaves both counters alone, so EndExclusive must follow
  // only a true answer.
  if (fail_exclusive_) {
    fail_exclusive_ = false;
    return false;
  }
  ++exclusive_depth_;
  ++exclusive_scans_;
  return true;
}

void MemoryRegistry::EndExclusive() {
  log_.push_back("EndExclusive");
  --exclusive_depth_;
}

}  // namespace limesifter::testing
