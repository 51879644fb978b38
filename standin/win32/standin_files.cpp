// The stand-in library's file access on Windows: the ANSI file functions,
// which take the code-page-932 paths as they come.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "standin/standin_files.h"

namespace limesifter::standin {
namespace {

DwResult FromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return kDwFileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_DIRECTORY:
      return kDwCannotOpen;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return kDwFileExists;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
      return kDwBadName;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return kDwDiskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return kDwOutOfMemory;
    case ERROR_CANCELLED:
      return kDwCancelled;
    default:
      return kDwFailure;
  }
}

bool UsablePath(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

// Closes on every path out of the scope that opened it.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now; false when CloseHandle failed.
  bool Close() {
    BOOL ok = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return ok != 0;
  }

 private:
  HANDLE handle_;
};

// 0 or the error of what failed.
DWORD WriteAll(HANDLE file, const char* data, std::size_t left) {
  while (left > 0) {
    DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD written = 0;
    if (!::WriteFile(file, data, chunk, &written, nullptr)) {
      return ::GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    left -= written;
  }
  return 0;
}

// Writes into a file handle; the first failure is kept and later writes are
// dropped.
// A cancellation stops it between two blocks.
class HandleSink final : public ByteSink {
 public:
  HandleSink(HANDLE file, const Cancellation* cancellation)
      : file_(file), cancellation_(cancellation) {}
  void Write(const char* data, std::size_t size) override {
    if (error_ == 0 && cancellation_ && cancellation_->Requested()) {
      error_ = ERROR_CANCELLED;
    }
    if (error_ == 0) error_ = WriteAll(file_, data, size);
  }
  DWORD error() const { return error_; }

 private:
  HANDLE file_;
  const Cancellation* cancellation_;
  DWORD error_ = 0;
};

// Deletes a file on every way out of the scope, unless it is kept.
class DeletedUnlessKept {
 public:
  explicit DeletedUnlessKept(const std::string& path) : path_(&path) {}
  DeletedUnlessKept(const DeletedUnlessKept&) = delete;
  DeletedUnlessKept& operator=(const DeletedUnlessKept&) = delete;
  ~DeletedUnlessKept() {
    if (path_) ::DeleteFileA(path_->c_str());
  }
  void Keep() { path_ = nullptr; }

 private:
  const std::string* path_;
};

enum class Flush { kNo, kToDisk };

// Writes, flushes to disk when asked and closes; 0 or the error of what
// failed.
DWORD FinishFile(Handle& file, const FileWriter& write, Flush flush,
                 Cancellation* cancellation) {
  HandleSink sink(file.get(), cancellation);
  write(sink);
  if (sink.error() != 0) return sink.error();
  if (flush == Flush::kToDisk && !::FlushFileBuffers(file.get())) {
    return ::GetLastError();
  }
  if (!file.Close()) return ::GetLastError();
  if (cancellation && cancellation->StopOnceWritten()) return ERROR_CANCELLED;
  return 0;
}

// Which file a handle has open: its volume and its index there.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index_high == other.index_high &&
           index_low == other.index_low;
  }
};

// 0 or the error of what failed.
DWORD IdentityOf(HANDLE file, FileIdentity* identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info)) return ::GetLastError();
  identity->volume = info.dwVolumeSerialNumber;
  identity->index_high = info.nFileIndexHigh;
  identity->index_low = info.nFileIndexLow;
  return 0;
}

// Opens what the path names itself (a link or junction there is not
// followed), only to learn which file it is: others may still read, write
// and delete it.
HANDLE OpenForIdentity(const std::string& path) {
  return ::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

DWORD IdentityAt(const std::string& path, FileIdentity* identity) {
  Handle file(OpenForIdentity(path));
  if (!file.valid()) return ::GetLastError();
  return IdentityOf(file.get(), identity);
}

// A document opened for editing: which file it was read from, kept open so
// that its index is not given to another file while the document is open.
class Win32HeldFile final : public HeldFile {
 public:
  explicit Win32HeldFile(FileIdentity identity) : identity_(identity) {}
  ~Win32HeldFile() override { Unpin(); }
  Win32HeldFile(const Win32HeldFile&) = delete;
  Win32HeldFile& operator=(const Win32HeldFile&) = delete;

  const FileIdentity& identity() const { return identity_; }
  // Keeps the file at `path` open, if it is the one held.
  void Pin(const std::string& path) {
    Unpin();
    HANDLE file = OpenForIdentity(path);
    FileIdentity now;
    if (file != INVALID_HANDLE_VALUE && IdentityOf(file, &now) == 0 &&
        now == identity_) {
      pin_ = file;
    } else if (file != INVALID_HANDLE_VALUE) {
      ::CloseHandle(file);
    }
  }
  // Lets go of it: the system replaces no file that is open.
  void Unpin() {
    if (pin_ != INVALID_HANDLE_VALUE) ::CloseHandle(pin_);
    pin_ = INVALID_HANDLE_VALUE;
  }
  // The file now at `path` is the one to hold, if it is `identity`'s.
  void Replaced(const std::string& path, FileIdentity identity) {
    identity_ = identity;
    Pin(path);
  }

 private:
  FileIdentity identity_;
  HANDLE pin_ = INVALID_HANDLE_VALUE;
};

// 0 when the path names the held file now, else the code for what it names.
DwResult StillNamesHeldFile(const Win32HeldFile& held, const std::string& path) {
  FileIdentity now;
  if (DWORD error = IdentityAt(path, &now)) return FromError(error);
  return now == held.identity() ? 0 : kDwFileExists;
}

// Reads the rest of an open file, no more than its size now; 0 or the error.
DWORD ReadWhole(HANDLE file, std::string* bytes, DwResult* refused) {
  // A pipe or a device named like a document is refused, not read.
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    *refused = kDwCannotOpen;
    return 0;
  }
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(file, &size)) return ::GetLastError();
  if (static_cast<std::uint64_t>(size.QuadPart) >= kMaxDocumentFileSize) {
    *refused = kDwBadFormat;
    return 0;
  }
  // A file that grows while it is read does not keep the reading going.
  std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    std::size_t left = text.size() - got;
    DWORD chunk = left > 0x10000000 ? 0x10000000 : static_cast<DWORD>(left);
    DWORD read = 0;
    if (!::ReadFile(file, &text[got], chunk, &read, nullptr)) {
      return ::GetLastError();
    }
    if (read == 0) break;
    got += read;
  }
  text.resize(got);
  *bytes = std::move(text);
  return 0;
}

// Characters of a code-page-932 name, a double-byte one counting once: the
// path limit counts them so.
std::size_t Characters(const std::string& name) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < name.size(); ++i, ++count) {
    if (::IsDBCSLeadByte(static_cast<BYTE>(name[i])) && i + 1 < name.size()) {
      ++i;
    }
  }
  return count;
}

// The working file's name for a save's `number`-th try: no longer than the
// document's own name (`room` characters), so that it fits wherever that
// name fits. The try's number comes first, so that each try differs.
std::string WorkingName(unsigned number, std::size_t room) {
  char name[40];
  std::snprintf(name, sizeof name, "~sv%lx-%x.tmp",
                static_cast<unsigned long>(::GetCurrentProcessId()), number);
  if (std::strlen(name) <= room) return name;
  std::snprintf(name, sizeof name, "~%x%lx", number,
                static_cast<unsigned long>(::GetCurrentProcessId()));
  std::string cut = room >= 2 ? std::string(name).substr(0, room)
                              : std::string(name + 1).substr(0, 1);
  return cut;
}

// The part of the path up to and including its last separator (or drive
// colon): lead bytes of code page 932 are skipped, since a trail byte may be
// a backslash.
std::string FolderPrefix(const std::string& path) {
  std::size_t end = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    char c = path[i];
    if (::IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') end = i + 1;
  }
  return path.substr(0, end);
}

std::atomic<unsigned> g_saving_counter{0};

// Text of the system's code page to UTF-8; false when it does not convert.
bool AnsiToUtf8(const std::string& text, std::string* out) {
  out->clear();
  if (text.empty()) return true;
  int wide_size = ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS,
                                        text.data(),
                                        static_cast<int>(text.size()), nullptr,
                                        0);
  if (wide_size <= 0) return false;
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  ::MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text.data(),
                        static_cast<int>(text.size()), &wide[0], wide_size);
  int size = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr,
                                   0, nullptr, nullptr);
  if (size <= 0) return false;
  out->assign(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, &(*out)[0], size,
                        nullptr, nullptr);
  return true;
}

}  // namespace

DwResult SystemDocumentFiles::Read(const std::string& path, std::string* bytes,
                                   std::unique_ptr<HeldFile>* held) {
  if (!UsablePath(path)) return kDwBadName;
  DWORD access = GENERIC_READ | (held ? GENERIC_WRITE : 0);
  Handle file(::CreateFileA(path.c_str(), access,
                            FILE_SHARE_READ | FILE_SHARE_WRITE |
                                FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  if (!file.valid()) return FromError(::GetLastError());
  DwResult refused = 0;
  if (DWORD error = ReadWhole(file.get(), bytes, &refused)) {
    return FromError(error);
  }
  if (refused) return refused;
  if (held) {
    FileIdentity identity;
    if (DWORD error = IdentityOf(file.get(), &identity)) {
      return FromError(error);
    }
    auto holding = std::make_unique<Win32HeldFile>(identity);
    holding->Pin(path);
    *held = std::move(holding);
  }
  return 0;
}

DwResult SystemDocumentFiles::Create(const std::string& path,
                                     const FileWriter& write) {
  if (!UsablePath(path)) return kDwBadName;
  HANDLE created = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    // A folder at the path refuses access rather than saying it exists.
    if (::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return kDwFileExists;
    }
    return FromError(error);
  }
  // Ours: it did not exist a moment ago. Deleted after the handle is closed.
  DeletedUnlessKept made(path);
  Handle file(created);
  // Not flushed, as on POSIX: a new file replaces nothing that a crash could
  // cost, and most are read back and deleted at once (the plug-in's temporary
  // pages). Under Wine the flush is an fsync that costs about as much as all
  // the rest of such a page's file work.
  if (DWORD error = FinishFile(file, write, Flush::kNo, cancellation_)) {
    return FromError(error);
  }
  made.Keep();
  return 0;
}

DwResult SystemDocumentFiles::Replace(const std::string& path,
                                      HeldFile* held_file,
                                      const FileWriter& write) {
  if (!UsablePath(path)) return kDwBadName;
  // Only this kind of file hands out holds.
  auto* held = static_cast<Win32HeldFile*>(held_file);
  // Looked at before anything is written, and again just before the move.
  if (held) {
    if (DwResult r = StillNamesHeldFile(*held, path)) return r;
  }
  std::string folder = FolderPrefix(path);
  const std::size_t room = Characters(path.substr(folder.size()));
  std::string temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int tries = 0; tries < 100 && created == INVALID_HANDLE_VALUE; ++tries) {
    temp = folder + WorkingName(g_saving_counter.fetch_add(1), room);
    created = ::CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr,
                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE &&
        ::GetLastError() != ERROR_FILE_EXISTS) {
      break;
    }
  }
  if (created == INVALID_HANDLE_VALUE) return FromError(::GetLastError());
  DeletedUnlessKept saving(temp);
  FileIdentity written;
  DWORD error;
  {
    Handle file(created);
    error = IdentityOf(file.get(), &written);
    if (!error) error = FinishFile(file, write, Flush::kToDisk, cancellation_);
  }
  if (error) return FromError(error);
  // What remains between this look and the move is the move's own lookup of
  // the name: the system has no call that replaces a file by its handle.
  if (held) {
    if (DwResult r = StillNamesHeldFile(*held, path)) return r;
    held->Unpin();
  }
  if (!::MoveFileExA(temp.c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DWORD refused = ::GetLastError();
    if (held) held->Pin(path);
    return FromError(refused);
  }
  saving.Keep();
  if (held) held->Replaced(path, written);
  return 0;
}

DwResult ReadRegularFileUtf8(const std::string& utf8_path, std::string* bytes) {
  if (utf8_path.empty() || utf8_path.find('\0') != std::string::npos) {
    return kDwBadName;
  }
  int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS,
                                   utf8_path.data(),
                                   static_cast<int>(utf8_path.size()), nullptr,
                                   0);
  if (size <= 0) return kDwBadName;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.data(),
                        static_cast<int>(utf8_path.size()), &wide[0], size);
  Handle file(::CreateFileW(wide.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE |
                                FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
  if (!file.valid()) return FromError(::GetLastError());
  DwResult refused = 0;
  if (DWORD error = ReadWhole(file.get(), bytes, &refused)) {
    return FromError(error);
  }
  return refused;
}

std::string DisplayPath(const std::string& path) {
  std::string whole;
  if (AnsiToUtf8(path, &whole)) return whole;
  std::string out;
  for (std::size_t i = 0; i < path.size();) {
    std::size_t width =
        ::IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size() ? 2
                                                                            : 1;
    std::string piece;
    if (AnsiToUtf8(path.substr(i, width), &piece)) {
      out += piece;
    } else {
      for (std::size_t k = 0; k < width; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X",
                      static_cast<unsigned char>(path[i + k]));
        out += hex;
      }
    }
    i += width;
  }
  return out;
}

bool AppendLogLine(const std::string& native_path, const std::string& line) {
  Handle file(::CreateFileA(native_path.c_str(), FILE_APPEND_DATA,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  // A pipe or a device is refused, as natively.
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  // "\n" alone, as on every platform: traces compare byte for byte.
  std::string text = line + "\n";
  if (WriteAll(file.get(), text.data(), text.size()) != 0) return false;
  return file.Close();
}

}  // namespace limesifter::standin
