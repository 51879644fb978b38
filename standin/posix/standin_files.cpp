// The stand-in library's file access on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

#include "standin/standin_files.h"
#include "core/posix/host_temporaries.h"
#include "core/text/cp932.h"

namespace limesifter::standin {
namespace {

#ifdef O_PATH
// A folder held only to name files in it: no read permission needed.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

DwResult FromErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return kDwFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ELOOP:
    case ENXIO:
      return kDwCannotOpen;
    case EEXIST:
      return kDwFileExists;
    case ENAMETOOLONG:
      return kDwBadName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDwDiskFull;
    case ENOMEM:
      return kDwOutOfMemory;
    case ECANCELED:
      return kDwCancelled;
    default:
      return kDwFailure;
  }
}

// nullopt for an empty path, as for one with no UTF-8 form: neither names a
// file.
std::optional<std::string> NativePath(const std::string& path) {
  if (path.empty()) return std::nullopt;
  return posix::Cp932ToUtf8(path);
}

// A native path as its folder and the name in it.
struct PathParts {
  std::string folder;
  std::string name;
};

PathParts Split(const std::string& native) {
  std::size_t slash = native.rfind('/');
  if (slash == std::string::npos) return {".", native};
  return {slash == 0 ? "/" : native.substr(0, slash), native.substr(slash + 1)};
}

// Closes on every path out of the scope that opened it.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, reporting what close() said.
  int Close() {
    int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A document opened for editing: the folder it was found in and the file
// itself, both held open, so that neither can be taken for another that
// gets its name or its inode number later.
class PosixHeldFile final : public HeldFile {
 public:
  PosixHeldFile(Descriptor folder, Descriptor file)
      : folder_(std::move(folder)), file_(std::move(file)) {}
  int folder() const { return folder_.get(); }
  int file() const { return file_.get(); }
  void Replaced(Descriptor file) { file_ = std::move(file); }

 private:
  Descriptor folder_;
  Descriptor file_;
};

// 0 when the path, taken now, still leads through the held folder to the
// held file (the name itself, not what a link there points to); else the
// code for what it names instead.
DwResult StillNamesHeldFile(const PosixHeldFile& held, const PathParts& path) {
  struct stat folder_then, file_then, folder_now, entry_now;
  if (::fstat(held.folder(), &folder_then) != 0 ||
      ::fstat(held.file(), &file_then) != 0) {
    return FromErrno(errno);
  }
  Descriptor folder(::open(path.folder.c_str(), kFolderFlags));
  if (!folder.valid()) return FromErrno(errno);
  if (::fstat(folder.get(), &folder_now) != 0) return FromErrno(errno);
  if (!SameFile(folder_now, folder_then)) return kDwFileExists;
  if (::fstatat(held.folder(), path.name.c_str(), &entry_now,
                AT_SYMLINK_NOFOLLOW) != 0) {
    return FromErrno(errno);
  }
  return SameFile(entry_now, file_then) ? 0 : kDwFileExists;
}

int WriteAll(int fd, const char* data, std::size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Writes into a descriptor; the first failure is kept and later writes are
// dropped. A cancellation stops it between two blocks.
class DescriptorSink final : public ByteSink {
 public:
  DescriptorSink(int fd, const Cancellation* cancellation)
      : fd_(fd), cancellation_(cancellation) {}
  void Write(const char* data, std::size_t size) override {
    if (error_ == 0 && cancellation_ && cancellation_->Requested()) {
      error_ = ECANCELED;
    }
    if (error_ == 0) error_ = WriteAll(fd_, data, size);
  }
  int error() const { return error_; }

 private:
  int fd_;
  const Cancellation* cancellation_;
  int error_ = 0;
};

// Removes a name in a folder on every way out of the scope, unless it is
// kept; a host that was told of the file (posix::TemporaryBeingMade) is
// told when it is removed or kept.
class RemovedUnlessKept {
 public:
  RemovedUnlessKept(int folder, std::string name)
      : folder_(folder), name_(std::move(name)) {}
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  ~RemovedUnlessKept() {
    if (kept_) return;
    ::unlinkat(folder_, name_.c_str(), 0);
    posix::TemporaryGoneOrKept(folder_, name_.c_str());
  }
  void Keep() {
    if (kept_) return;
    kept_ = true;
    posix::TemporaryGoneOrKept(folder_, name_.c_str());
  }

 private:
  int folder_;
  std::string name_;
  bool kept_ = false;
};

enum class Flush { kNo, kToDisk };

// Writes and flushes to disk when asked; 0 or the errno of what failed.
int WriteFile(int fd, const FileWriter& write, Flush flush,
              Cancellation* cancellation) {
  DescriptorSink sink(fd, cancellation);
  write(sink);
  if (sink.error() != 0) return sink.error();
  if (flush == Flush::kToDisk && ::fsync(fd) != 0) return errno;
  if (cancellation && cancellation->StopOnceWritten()) return ECANCELED;
  return 0;
}

// Reads a regular file opened in `folder` (AT_FDCWD: the current one). With
// `kept`, the descriptor is handed out too.
DwResult ReadRegular(int folder, const char* name, bool for_editing,
                     std::string* bytes, Descriptor* kept) {
  // Without blocking, so that a pipe or a device named like a document is
  // refused rather than waited for. Only a regular file is read, and on one
  // the flag changes nothing, so it stays.
  Descriptor file(::openat(folder, name,
                           (for_editing ? O_RDWR : O_RDONLY) | O_CLOEXEC |
                               O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return FromErrno(errno);
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return FromErrno(errno);
  if (!S_ISREG(info.st_mode)) return kDwCannotOpen;
  if (static_cast<std::uint64_t>(info.st_size) >= kMaxDocumentFileSize) {
    return kDwBadFormat;
  }
  // No more than the size it has now: a file that grows while it is read
  // does not keep the reading going.
  std::string text(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    ssize_t n = ::read(file.get(), &text[got], text.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno);
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  *bytes = std::move(text);
  if (kept) *kept = std::move(file);
  return 0;
}

// A new file ".NAME.saving-XXXXXX" in the folder, made exclusively.
struct WorkingFile {
  std::string name;
  Descriptor file;
};

DwResult MakeWorkingFile(int folder, const std::string& name,
                         WorkingFile* made) {
  static const char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<unsigned> counter{0};
  for (int tries = 0; tries < 100; ++tries) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::uint64_t seed = static_cast<std::uint64_t>(now.tv_nsec) ^
                         (static_cast<std::uint64_t>(::getpid()) << 32) ^
                         ((counter.fetch_add(1) + 1) * 0x9E3779B97F4A7C15ull);
    std::string candidate = "." + name + ".saving-";
    for (int i = 0; i < 6; ++i) {
      candidate += kLetters[seed % 62];
      seed /= 62;
    }
    posix::TemporaryBeingMade being_made;
    Descriptor file(::openat(folder, candidate.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC |
                                 O_NOCTTY | O_NOFOLLOW,
                             0600));
    if (file.valid()) {
      being_made.Made(folder, candidate.c_str(), posix::kTemporaryFile);
      made->name = std::move(candidate);
      made->file = std::move(file);
      return 0;
    }
    if (errno != EEXIST) return FromErrno(errno);
  }
  return kDwFileExists;
}

// Puts the working file in the place of the held one. Where the system can
// swap two names at once, it does, and then looks at what it took out: the
// held file goes; anything else that got the name in the meantime is put
// back and nothing of it is lost. Elsewhere a plain rename, right after the
// last look.
DwResult SwapIn(PosixHeldFile& held, const std::string& name,
                WorkingFile& working, RemovedUnlessKept& saving) {
  int folder = held.folder();
#ifdef RENAME_EXCHANGE
  if (::renameat2(folder, working.name.c_str(), folder, name.c_str(),
                  RENAME_EXCHANGE) == 0) {
    struct stat held_info, taken_out;
    bool was_held = ::fstat(held.file(), &held_info) == 0 &&
                    ::fstatat(folder, working.name.c_str(), &taken_out,
                              AT_SYMLINK_NOFOLLOW) == 0 &&
                    SameFile(held_info, taken_out);
    if (was_held) {
      // The old file, now under the working name, is what `saving` removes.
      held.Replaced(std::move(working.file));
      return 0;
    }
    // Someone else's file had the name: it goes back, and ours is removed
    // only if it is ours that comes out again.
    struct stat ours, back;
    if (::renameat2(folder, working.name.c_str(), folder, name.c_str(),
                    RENAME_EXCHANGE) != 0 ||
        ::fstat(working.file.get(), &ours) != 0 ||
        ::fstatat(folder, working.name.c_str(), &back, AT_SYMLINK_NOFOLLOW) !=
            0 ||
        !SameFile(ours, back)) {
      saving.Keep();
    }
    return kDwFileExists;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
    return FromErrno(errno);
  }
#endif
  if (::renameat(folder, working.name.c_str(), folder, name.c_str()) != 0) {
    return FromErrno(errno);
  }
  saving.Keep();
  held.Replaced(std::move(working.file));
  return 0;
}

}  // namespace

DwResult SystemDocumentFiles::Read(const std::string& path, std::string* bytes,
                                   std::unique_ptr<HeldFile>* held) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return kDwBadName;
  const PathParts parts = Split(*native);
  // A path ending in a separator names no file in a folder: it fails as
  // such a path fails to open.
  if (!held || parts.name.empty()) {
    return ReadRegular(AT_FDCWD, native->c_str(), held != nullptr, bytes,
                       nullptr);
  }
  Descriptor folder(::open(parts.folder.c_str(), kFolderFlags));
  if (!folder.valid()) return FromErrno(errno);
  Descriptor file;
  if (DwResult r = ReadRegular(folder.get(), parts.name.c_str(), true, bytes,
                               &file)) {
    return r;
  }
  *held = std::make_unique<PosixHeldFile>(std::move(folder), std::move(file));
  return 0;
}

DwResult SystemDocumentFiles::Create(const std::string& path,
                                     const FileWriter& write) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return kDwBadName;
  Descriptor file;
  {
    posix::TemporaryBeingMade being_made;
    file = Descriptor(::open(native->c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                             0666));
    if (!file.valid()) return FromErrno(errno);
    being_made.Made(AT_FDCWD, native->c_str(), posix::kTemporaryFile);
  }
  // Ours: it did not exist a moment ago.
  RemovedUnlessKept created(AT_FDCWD, *native);
  // Not flushed: a new file replaces nothing that a crash could cost, and
  // most are read back and deleted at once (the plug-in's temporary pages).
  if (int error = WriteFile(file.get(), write, Flush::kNo, cancellation_)) {
    return FromErrno(error);
  }
  if (file.Close() != 0) return FromErrno(errno);
  created.Keep();
  return 0;
}

DwResult SystemDocumentFiles::Replace(const std::string& path,
                                      HeldFile* held_file,
                                      const FileWriter& write) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return kDwBadName;
  const PathParts parts = Split(*native);
  // Only this kind of file hands out holds.
  auto* held = static_cast<PosixHeldFile*>(held_file);
  // Looked at before anything is written, and again just before the swap.
  Descriptor own_folder;
  if (held) {
    if (DwResult r = StillNamesHeldFile(*held, parts)) return r;
  } else {
    own_folder = Descriptor(::open(parts.folder.c_str(), kFolderFlags));
    if (!own_folder.valid()) return FromErrno(errno);
  }
  const int folder = held ? held->folder() : own_folder.get();
  // The new file keeps the old one's permissions and, where the system lets
  // us, its owner.
  struct stat old_info;
  bool had_file = held ? ::fstat(held->file(), &old_info) == 0
                       : ::fstatat(folder, parts.name.c_str(), &old_info, 0) == 0;

  WorkingFile working;
  if (DwResult r = MakeWorkingFile(folder, parts.name, &working)) return r;
  RemovedUnlessKept saving(folder, working.name);
  int error = 0;
  if (had_file) {
    if (::fchown(working.file.get(), old_info.st_uid, old_info.st_gid) != 0) {
      // Only a privileged process may give a file away; keep our own.
    }
    if (::fchmod(working.file.get(), old_info.st_mode & 07777) != 0) {
      error = errno;
    }
  }
  if (!error) {
    error = WriteFile(working.file.get(), write, Flush::kToDisk, cancellation_);
  }
  if (error) return FromErrno(error);
  if (held) {
    if (DwResult r = StillNamesHeldFile(*held, parts)) return r;
    return SwapIn(*held, parts.name, working, saving);
  }
  if (working.file.Close() != 0) return FromErrno(errno);
  if (::renameat(folder, working.name.c_str(), folder, parts.name.c_str()) != 0) {
    return FromErrno(errno);
  }
  saving.Keep();
  return 0;
}

DwResult ReadRegularFileUtf8(const std::string& utf8_path, std::string* bytes) {
  if (utf8_path.empty()) return kDwBadName;
  return ReadRegular(AT_FDCWD, utf8_path.c_str(), false, bytes, nullptr);
}

std::string DisplayPath(const std::string& path) {
  return posix::Cp932ToUtf8Lossy(path);
}

bool AppendLogLine(const std::string& native_path, const std::string& line) {
  // Without blocking: a pipe with no reader fails at once, and whatever is
  // not a regular file is refused before anything is written to it.
  Descriptor file(::open(native_path.c_str(),
                         O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY |
                             O_NONBLOCK,
                         0666));
  if (!file.valid()) return false;
  struct stat info;
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  std::string text = line + "\n";
  if (WriteAll(file.get(), text.data(), text.size()) != 0) return false;
  return file.Close() == 0;
}

}  // namespace limesifter::standin
