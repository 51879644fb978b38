// Everything the stand-in library does to files, behind one interface: the
// system's files (SystemDocumentFiles, one implementation per platform) or
// files in memory for tests (standin_memory_files.h). Paths are the
// code-page-932 strings the API receives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "core/ports/document_library.h"
#include "standin/standin_cancellation.h"
#include "standin/standin_json_print.h"

namespace limesifter::standin {

// Codes for failures the plug-in does not name.
constexpr DwResult kDwFailure = static_cast<DwResult>(0x80004005u);
constexpr DwResult kDwOutOfMemory = static_cast<DwResult>(0x8007000Eu);
constexpr DwResult kDwDiskFull = static_cast<DwResult>(0x80070070u);

// A file this large or larger is not read: it is no document.
constexpr std::uint64_t kMaxDocumentFileSize = 0xFFFFFFFFu;

// Puts a file's bytes into the sink it is given.
using FileWriter = std::function<void(ByteSink&)>;

// The bytes `write` puts, as one string.
inline std::string WrittenBytes(const FileWriter& write) {
  StringSink sink;
  write(sink);
  return std::move(sink.text);
}

// What a document opened for editing keeps of its file, so that its save
// replaces that file and no other: made by Read, given back to Replace of the
// same DocumentFiles, which keeps it naming the file it wrote.
class HeldFile {
 public:
  virtual ~HeldFile() = default;
};

class DocumentFiles {
 public:
  virtual ~DocumentFiles() = default;

  // Reads the whole of a regular file, as large as it was when opened. With
  // `held` the file is opened for editing: it must also be writable, and
  // *held is set to what a save needs to find that file again (left empty by
  // files that have nothing to hold). kDwFileNotFound, kDwCannotOpen
  // (refused; a folder, a device, a pipe), kDwBadName (no form on this
  // system, or empty), kDwBadFormat (kMaxDocumentFileSize or more) or
  // another failure.
  virtual DwResult Read(const std::string& path, std::string* bytes,
                        std::unique_ptr<HeldFile>* held) = 0;

  // Creates the file with what `write` puts, failing with kDwFileExists when
  // anything is already at the path (which is then left alone). A file that
  // could not be written completely is removed again.
  virtual DwResult Create(const std::string& path, const FileWriter& write) = 0;

  // Replaces the file as a whole: the bytes go to a new file in the same
  // folder, which then takes the old one's name. On failure the old file is
  // as it was and the new one is gone. With `held` only the file that was
  // read is replaced: when the path now names another file, or leads
  // through another folder, the answer is kDwFileExists, when it names
  // nothing kDwFileNotFound, and nothing is written or replaced; afterwards
  // `held` names the new file. Without it, whatever is at the path.
  virtual DwResult Replace(const std::string& path, HeldFile* held,
                           const FileWriter& write) = 0;
};

// The system's files. Natively, paths are converted to UTF-8 and files are
// opened without following into anything but regular files. A replacement
// is flushed to disk before it takes the old file's name; a created file is
// not flushed, on either system. With a cancellation, a file being written
// when it is requested is abandoned (kDwCancelled) and removed.
class SystemDocumentFiles final : public DocumentFiles {
 public:
  explicit SystemDocumentFiles(Cancellation* cancellation = nullptr)
      : cancellation_(cancellation) {}

  DwResult Read(const std::string& path, std::string* bytes,
                std::unique_ptr<HeldFile>* held) override;
  DwResult Create(const std::string& path, const FileWriter& write) override;
  DwResult Replace(const std::string& path, HeldFile* held,
                   const FileWriter& write) override;

 private:
  Cancellation* cancellation_;
};

// Reads the whole of a regular file named by a UTF-8 path, for the host's
// tools, as Read reads a document: a folder, a pipe or a device is refused
// at once (kDwCannotOpen), never waited for.
DwResult ReadRegularFileUtf8(const std::string& utf8_path, std::string* bytes);

// The path as UTF-8 for messages; bytes that do not convert show as \xNN.
std::string DisplayPath(const std::string& path);

// Appends one line to a log file named in the system's own encoding (as an
// environment variable gives it). Only a regular file (made when missing) is
// written, opened so that it cannot block: a pipe or a device is refused.
// False when it could not be written.
bool AppendLogLine(const std::string& native_path, const std::string& line);

}  // namespace limesifter::standin
