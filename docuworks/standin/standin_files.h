// Everything the stand-in library does to the file system. Paths are the
// code-page-932 strings the API receives; each platform's file turns them
// into what its file functions take (natively: UTF-8 through iconv).
#pragma once

#include <string>

#include "docuworks/document_library.h"

namespace limesifter::standin {

// Codes for failures the plug-in does not name.
constexpr DwResult kDwFailure = static_cast<DwResult>(0x80004005u);
constexpr DwResult kDwOutOfMemory = static_cast<DwResult>(0x8007000Eu);
constexpr DwResult kDwDiskFull = static_cast<DwResult>(0x80070070u);

// Reads the whole file. With `for_editing` the file must also be writable.
// kDwFileNotFound, kDwCannotOpen (refused, or a folder), kDwBadName (the path
// has no form on this system), or another failure.
DwResult ReadDocumentFile(const std::string& path, bool for_editing,
                          std::string* bytes);

// Creates the file, failing with kDwFileExists when anything is already at
// the path (which is then left alone). A file that could not be written
// completely is removed again.
DwResult CreateDocumentFile(const std::string& path, const std::string& bytes);

// Replaces the file as a whole: the bytes go to a new file in the same folder,
// which is then renamed over the old one. On failure the old file is as it
// was and the new one is gone.
DwResult ReplaceDocumentFile(const std::string& path,
                             const std::string& bytes);

// The path as UTF-8 for messages; bytes that do not convert show as \xNN.
std::string DisplayPath(const std::string& path);

// Appends one line to a log file named in the system's own encoding (as an
// environment variable gives it). False when it could not be written.
bool AppendLogLine(const std::string& native_path, const std::string& line);

}  // namespace limesifter::standin
