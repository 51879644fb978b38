/*
 * Keeps documents as entries in the fake file system's map from path to bytes, and answers a
 * result code for each obstacle. The checks come before the map or the output is touched, so a
 * refused call changes nothing.
 */
#include "tests/fakes/fake_document_files.h"


#include "core/text/path_split.h"

namespace limesifter::testing {

DwResult FakeDocumentFiles::CheckFolderOf(const std::string& path) {
  std::string folder = SplitPathMbcs(path.c_str()).Folder();
  if (!folder.empty() && !files_.IsDirectory(folder)) return kDwFileNotFound;
  return 0;
}

DwResult FakeDocumentFiles::Read(const std::string& path, std::string* bytes,
                                 std::unique_ptr<standin::HeldFile>*) {
  if (path.empty()) return kDwBadName;
  if (files_.IsDirectory(path)) return kDwCannotOpen;
  auto found = files_.files.find(path);
  if (found == files_.files.end()) return kDwFileNotFound;
  *bytes = found->second;
  return 0;
}

DwResult FakeDocumentFiles::Create(const std::string& path,
                                   const standin::FileWriter& write) {
  if (path.empty()) return kDwBadName;
  // Unseen entries are found only by making a file, so they need their own lookup here.
  if (files_.Exists(path) || files_.unseen_entries.count(path) != 0) {
    return kDwFileExists;
  }
  if (DwResult r = CheckFolderOf(path)) return r;
  files_.files[path] = standin::WrittenBytes(write);
  return 0;
}

DwResult FakeDocumentFiles::Replace(const std::string& path,
                                    standin::HeldFile*,
                                    const standin::FileWriter& write) {
  if (path.empty()) return kDwBadName;
  if (files_.IsDirectory(path)) return kDwCannotOpen;
  if (DwResult r = CheckFolderOf(path)) return r;
  // Indexing adds an absent path, so replacing a missing file creates it.
  files_.files[path] = standin::WrittenBytes(write);
  return 0;
}

}  // namespace limesifter::testing
