// The stand-in library's files kept in the fake file system: the documents
// the core tests' library reads and writes are the fake's files, so that a
// temporary document the plug-in deletes through platform.files is gone for
// the library too, and one the fake refuses to delete is still in the way.
// The fake's folders decide where a file can be made; a folder cannot be
// read as a document. Its files have no identity to hold: a save replaces
// whatever is at the path.
#pragma once

#include <string>

#include "standin/standin_files.h"
#include "tests/fakes/fake_file_system.h"

namespace limesifter::testing {

class FakeDocumentFiles final : public standin::DocumentFiles {
 public:
  // `files` must outlive this.
  explicit FakeDocumentFiles(FakeFileSystem& files) : files_(files) {}

  DwResult Read(const std::string& path, std::string* bytes,
                std::unique_ptr<standin::HeldFile>* held) override;
  DwResult Create(const std::string& path,
                  const standin::FileWriter& write) override;
  DwResult Replace(const std::string& path, standin::HeldFile* held,
                   const standin::FileWriter& write) override;

 private:
  // kDwFileNotFound when the folder `path` would be made in is missing; a
  // name without a folder is made in the current one.
  DwResult CheckFolderOf(const std::string& path);

  FakeFileSystem& files_;
};

}  // namespace limesifter::testing
