// Files in memory, for tests: the library's documents without a disk, under
// paths of any form ("C:\docs\a.xdw" as well as "/tmp/a.xdw"). A path's
// folder is what comes before its last separator ('\' or '/'; the second
// byte of a code-page-932 character is never taken for one). A file can be
// made only in a folder that was added, in a drive's root ("C:"), or, for a
// name without a folder, in the current folder, which is always there. Each
// file written (put, created, replaced) is a new file: a save through a
// document opened before replaces only the one it read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "standin/standin_files.h"

namespace limesifter::standin {

class MemoryDocumentFiles final : public DocumentFiles {
 public:
  // A folder (with or without a separator at its end).
  void AddFolder(const std::string& path);
  // A file with these bytes, replacing any of that name.
  void Put(const std::string& path, std::string bytes);
  std::optional<std::string> Get(const std::string& path) const;
  bool Remove(const std::string& path);
  // The files, in order of their paths.
  std::vector<std::string> Paths() const;

  DwResult Read(const std::string& path, std::string* bytes,
                std::unique_ptr<HeldFile>* held) override;
  DwResult Create(const std::string& path, const FileWriter& write) override;
  DwResult Replace(const std::string& path, HeldFile* held,
                   const FileWriter& write) override;

 private:
  struct File {
    std::string bytes;
    std::uint64_t serial;  // which file it is: none has the serial of another
  };

  bool FolderOfPathExists(const std::string& path) const;
  bool IsFolder(const std::string& path) const;
  void Store(const std::string& path, std::string bytes);

  std::map<std::string, File> files_;
  std::set<std::string> folders_;
  std::uint64_t next_serial_ = 1;
};

}  // namespace limesifter::standin
