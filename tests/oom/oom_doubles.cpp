/*
 * Plays the registry, message boxes, file system, dialog and icons from memory. Methods that
 * allocate on the system's behalf hold an Untouched from their first line, so their maps and
 * strings do not disturb the count of the code under trial. Two places differ on purpose:
 * CloseTempArea allocates on the counted side, and OpenDocumentCounter calls the inner library
 * before its Untouched begins. Registry handles lead through open_ to a path, and the path through
 * keys_ to the style.
 */
#include "tests/oom/oom_doubles.h"

#include <cstring>

#include "tests/oom/failing_allocator.h"

namespace limesifter::testing {

using oom::Untouched;

// Has no Untouched, so a call while armed would be counted. Replaces the style of an existing key;
// nullopt leaves the key without one.
void OomRegistry::Put(const std::string& path,
                      std::optional<std::uint32_t> style) {
  keys_[path] = style;
}

bool OomRegistry::HasKey(const std::string& path) const {
  return keys_.count(path) != 0;
}

// Answers nullopt both for a missing key and for a key without a style; HasKey tells them apart.
std::optional<std::uint32_t> OomRegistry::Style(const std::string& path) const {
  auto found = keys_.find(path);
  return found == keys_.end() ? std::nullopt : found->second;
}

// The access asked for is ignored. Each success hands out a fresh handle, so a path opened twice
// needs two closes before OpenKeys returns to its former count.
RegResult OomRegistry::OpenKey(const char* path, RegAccess, RegKey* key) {
  Untouched untouched;
  if (keys_.count(path) == 0) return kRegFileNotFound;
  *key = next_++;
  open_[*key] = path;
  return kRegSuccess;
}

RegResult OomRegistry::CreateKey(const char* path, RegKey* key) {
  Untouched untouched;
  // emplace does nothing when the key exists, so creating over a profile keeps its style.
  keys_.emplace(path, std::nullopt);
  *key = next_++;
  open_[*key] = path;
  return kRegSuccess;
}

RegResult OomRegistry::QueryValue(RegKey key, const char* name,
                                  std::uint32_t* type, std::uint8_t* data,
                                  std::uint32_t* size) {
  Untouched untouched;
  auto open = open_.find(key);
  if (open == open_.end()) return kRegAccessDenied;
  std::optional<std::uint32_t> style = keys_[open->second];
  if (std::strcmp(name, "style") != 0 || !style) return kRegFileNotFound;
  // The size is the buffer's room on entry and the value's length on success; too small a buffer
  // leaves it and the data unchanged.
  if (*size < 4) return kRegMoreData;
  // Lowest byte first: a style of 0x0102 is written as 02 01 00 00, the order SetValue reads back.
  for (int i = 0; i < 4; ++i) data[i] = static_cast<std::uint8_t>(*style >> (8 * i));
  *type = REG_TYPE_DWORD;
  *size = 4;
  return kRegSuccess;
}

RegResult OomRegistry::SetValue(RegKey key, const char* name, std::uint32_t,
                                const std::uint8_t* data, std::uint32_t size) {
  Untouched untouched;
  auto open = open_.find(key);
  if (open == open_.end()) return kRegAccessDenied;
  if (std::strcmp(name, "style") != 0 || size != 4) return kRegAccessDenied;
  // Each byte is widened before its shift, as a byte of 0x80 or more shifted by 24 would overflow
  // a signed int.
  keys_[open->second] = static_cast<std::uint32_t>(data[0]) |
                        static_cast<std::uint32_t>(data[1]) << 8 |
                        static_cast<std::uint32_t>(data[2]) << 16 |
                        static_cast<std::uint32_t>(data[3]) << 24;
  return kRegSuccess;
}

RegResult OomRegistry::DeleteValue(RegKey key, const char* name) {
  Untouched untouched;
  auto open = open_.find(key);
  if (open == open_.end()) return kRegAccessDenied;
  if (std::strcmp(name, "style") != 0) return kRegFileNotFound;
  // Only the style goes; the key stays and can still be opened. Deleting a style that is already
  // absent succeeds too.
  keys_[open->second].reset();
  return kRegSuccess;
}

RegResult OomRegistry::CloseKey(RegKey key) {
  Untouched untouched;
  // A second close of the same handle finds nothing to erase and is refused.
  return open_.erase(key) == 1 ? kRegSuccess : kRegAccessDenied;
}

// Handles open on the path stay in open_ and count as open until closed.
RegResult OomRegistry::DeleteKey(const char* path) {
  Untouched untouched;
  return keys_.erase(path) == 1 ? kRegSuccess : kRegFileNotFound;
}

// Never refuses; the depth returns to 0 only when each call is matched by EndExclusive.
bool OomRegistry::BeginExclusive() {
  ++exclusive_;
  return true;
}

void OomRegistry::EndExclusive() { --exclusive_; }

void OomMessages::ShowMessageBox(const std::string&, const std::string& text) {
  Untouched untouched;
  texts.push_back(text);
}

bool OomFileSystem::Exists(const std::string& path) {
  Untouched untouched;
  return files_.Get(path).has_value();
}

bool OomFileSystem::DeleteFile(const std::string& path) {
  Untouched untouched;
  return files_.Remove(path);
}

std::string OomFileSystem::CurrentDirectory() {
  Untouched untouched;
  return "C:\\work";
}

std::vector<std::string> OomFileSystem::TempDirectoryCandidates(
    const std::string&) {
  // Lives until the returned list has been built, so that is covered as well.
  Untouched untouched;
  return {"C:\\Temp"};
}

bool OomFileSystem::CanHoldTempFiles(const std::string& dir) {
  return dir == "C:\\Temp";
}

std::optional<std::string> OomFileSystem::OpenTempArea(const std::string& dir) {
  Untouched untouched;
  ++open_areas_;
  return dir;
}

void OomFileSystem::CloseTempArea(const std::string& area) {
  // Lowered before the allocation below can throw, so the area counts as closed even then.
  --open_areas_;
  // Releasing needs memory on a real system too (the names of the area's
  // files): a failure there must not bring the plug-in down.
  std::string pattern;
  // Too long for a string's internal buffer, so this really asks the heap and can be the
  // allocation that fails.
  pattern.reserve(260);  // a path's room
  pattern = area + "\\*";
  // The volatile read keeps the string in use, so that an optimiser has no ground to drop it and
  // its allocation.
  volatile char first = pattern[0];
  (void)first;
}

DialogOutcome OomDialogs::RunOptionsDialog(void*, bool) {
  ++runs;
  return outcome;
}

void* OomModule::StandardIcon() {
  // Only the address matters: non-null, the same on each call, different from the small icon's,
  // and had without allocating.
  static int icon;
  return &icon;
}

void* OomModule::SmallIcon() {
  static int icon;
  return &icon;
}

void* OomModule::LoadCommandIcon(bool standard_size) {
  return standard_size ? StandardIcon() : SmallIcon();
}

DwResult OpenDocumentCounter::DwOpenDocument(const char* path,
                                             DwDocument* document,
                                             DwOpenMode* mode) {
  // Runs before the Untouched, so the library's own allocations are counted and can fail; only the
  // set's bookkeeping is exempt.
  DwResult r = inner_.DwOpenDocument(path, document, mode);
  Untouched untouched;
  // The handle is read only after a success.
  if (!DwFailed(r)) open_.insert(*document);
  return r;
}

DwResult OpenDocumentCounter::DwCloseDocument(DwDocument document,
                                              void* reserved) {
  DwResult r = inner_.DwCloseDocument(document, reserved);
  Untouched untouched;
  // A document whose close failed remains listed as open.
  if (!DwFailed(r)) open_.erase(document);
  return r;
}

}  // namespace limesifter::testing
