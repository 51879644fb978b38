/*
 * Keeps files as byte strings in a map keyed by path and answers reads, creations and replacements
 * with result codes. Each write goes through Store, which numbers the new entry. Read can hand
 * that number out in a hold, and Replace compares the two, so a save through a hold fails once
 * another file has taken the path. Paths are matched byte for byte, so letter case and the kind of
 * separator count.
 */
#include "standin/standin_memory_files.h"

#include <utility>

#include "core/text/lead_byte.h"

namespace limesifter::standin {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Where the last separator is; npos when there is none.
std::size_t LastSeparator(const std::string& path) {
  std::size_t last = std::string::npos;
  for (std::size_t i = 0; i < path.size(); ++i) {
    // The scan runs from the front because a second byte cannot be told from a separator when seen
    // from the end: for the bytes 0x95 0x5C the first is a lead byte, so the 0x5C, a backslash by
    // itself, is stepped over.
    if (IsCp932LeadByte(static_cast<unsigned char>(path[i])) &&
        i + 1 < path.size()) {
      ++i;
    } else if (IsSeparator(path[i])) {
      last = i;
    }
  }
  return last;
}

// A folder's name without separators at its end.
std::string FolderName(std::string path) {
  // The LastSeparator test keeps a final two-byte character whose second byte looks like a
  // separator from being cut in half.
  while (!path.empty() && IsSeparator(path.back()) &&
         LastSeparator(path) == path.size() - 1) {
    path.pop_back();
  }
  return path;
}

class MemoryHeldFile final : public HeldFile {
 public:
  explicit MemoryHeldFile(std::uint64_t serial) : serial(serial) {}
  std::uint64_t serial;
};

}  // namespace

// The counter only goes up, so a path removed and stored again still differs from what an older
// hold names. No folder is checked here, so Put works without AddFolder.
void MemoryDocumentFiles::Store(const std::string& path, std::string bytes) {
  files_[path] = File{std::move(bytes), next_serial_++};
}

void MemoryDocumentFiles::AddFolder(const std::string& path) {
  folders_.insert(FolderName(path));
}

void MemoryDocumentFiles::Put(const std::string& path, std::string bytes) {
  Store(path, std::move(bytes));
}

std::optional<std::string> MemoryDocumentFiles::Get(
    const std::string& path) const {
  auto found = files_.find(path);
  if (found == files_.end()) return std::nullopt;
  return found->second.bytes;
}

bool MemoryDocumentFiles::Remove(const std::string& path) {
  return files_.erase(path) > 0;
}

std::vector<std::string> MemoryDocumentFiles::Paths() const {
  std::vector<std::string> paths;
  for (const auto& [path, file] : files_) paths.push_back(path);
  return paths;
}

bool MemoryDocumentFiles::IsFolder(const std::string& path) const {
  return folders_.count(FolderName(path)) > 0;
}

bool MemoryDocumentFiles::FolderOfPathExists(const std::string& path) const {
  std::size_t separator = LastSeparator(path);
  if (separator == std::string::npos) return true;  // the current folder
  std::string folder = FolderName(path.substr(0, separator));
  if (folder.empty()) return true;  // the root
  if (folder.size() == 2 && folder[1] == ':') return true;  // a drive's root
  return folders_.count(folder) > 0;
}

DwResult MemoryDocumentFiles::Read(const std::string& path, std::string* bytes,
                                   std::unique_ptr<HeldFile>* held) {
  if (path.empty()) return kDwBadName;
  if (IsFolder(path)) return kDwCannotOpen;
  auto found = files_.find(path);
  if (found == files_.end()) return kDwFileNotFound;
  if (found->second.bytes.size() >= kMaxDocumentFileSize) return kDwBadFormat;
  // Made before either output is set, so that a failed allocation leaves both as they were.
  std::unique_ptr<HeldFile> holding;
  if (held) holding = std::make_unique<MemoryHeldFile>(found->second.serial);
  *bytes = found->second.bytes;
  if (held) *held = std::move(holding);
  return 0;
}

DwResult MemoryDocumentFiles::Create(const std::string& path,
                                     const FileWriter& write) {
  if (path.empty()) return kDwBadName;
  if (files_.count(path) || IsFolder(path)) return kDwFileExists;
  if (!FolderOfPathExists(path)) return kDwFileNotFound;
  Store(path, WrittenBytes(write));
  return 0;
}

DwResult MemoryDocumentFiles::Replace(const std::string& path,
                                      HeldFile* held_file,
                                      const FileWriter& write) {
  if (path.empty()) return kDwBadName;
  if (IsFolder(path)) return held_file ? kDwFileExists : kDwCannotOpen;
  if (!FolderOfPathExists(path)) return kDwFileNotFound;
  // Only this kind of file hands out holds.
  auto* held = static_cast<MemoryHeldFile*>(held_file);
  if (held) {
    auto found = files_.find(path);
    if (found == files_.end()) return kDwFileNotFound;
    if (found->second.serial != held->serial) return kDwFileExists;
  }
  Store(path, WrittenBytes(write));
  // The hold follows the file it has just written, so it can save again: read as serial 1 and
  // stored as 2, it must name 2 or the next Replace would answer kDwFileExists.
  if (held) held->serial = files_[path].serial;
  return 0;
}

}  // namespace limesifter::standin
