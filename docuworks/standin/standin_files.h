// Everything the stand-in library does to files, behind one interface: the
// system's files (SystemDocumentFiles, one implementation per platform) or
// files in memory for tests (standin_memory_files.h). Paths are the
// code-page-932 strings the API receives.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/ports/document_library.h"
#include "docuworks/standin/standin_json_print.h"

namespace limesifter::standin {

// Codes for failures the plug-in does not name.
constexpr DwResult kDwFailure = static_cast<DwResult>(0x80004005u);
constexpr DwResult kDwOutOfMemory = static_cast<DwResult>(0x8007000Eu);
constexpr DwResult kDwDiskFull = static_cast<DwResult>(0x80070070u);

// A file this large or larger is not read: it is no document.
constexpr std::uint64_t kMaxDocumentFileSize = 0xFFFFFFFFu;

// Puts a file's bytes into the sink it is given.
using FileWriter = std::function<void(ByteSink&)>;

class DocumentFiles {
 public:
  virtual ~DocumentFiles() = default;

  // Reads the whole of a regular file, as large as it was when opened. With
  // `for_editing` the file must also be writable. kDwFileNotFound,
  // kDwCannotOpen (refused; a folder, a device, a pipe), kDwBadName (no form
  // on this system, or empty), kDwBadFormat (kMaxDocumentFileSize or more)
  // or another failure.
  virtual DwResult Read(const std::string& path, bool for_editing,
                        std::string* bytes) = 0;

  // Creates the file with what `write` puts, failing with kDwFileExists when
  // anything is already at the path (which is then left alone). A file that
  // could not be written completely is removed again.
  virtual DwResult Create(const std::string& path, const FileWriter& write) = 0;

  // Replaces the file as a whole: the bytes go to a new file in the same
  // folder, which is then renamed over the old one. On failure the old file
  // is as it was and the new one is gone.
  virtual DwResult Replace(const std::string& path, const FileWriter& write) = 0;
};

// The system's files. Natively, paths are converted to UTF-8 and files are
// opened without following into anything but regular files. A replacement
// is flushed to disk before it takes the old file's name; a created file is
// not flushed, on either system.
class SystemDocumentFiles final : public DocumentFiles {
 public:
  DwResult Read(const std::string& path, bool for_editing,
                std::string* bytes) override;
  DwResult Create(const std::string& path, const FileWriter& write) override;
  DwResult Replace(const std::string& path, const FileWriter& write) override;
};

// The path as UTF-8 for messages; bytes that do not convert show as \xNN.
std::string DisplayPath(const std::string& path);

// Appends one line to a log file named in the system's own encoding (as an
// environment variable gives it). False when it could not be written.
bool AppendLogLine(const std::string& native_path, const std::string& line);

}  // namespace limesifter::standin
