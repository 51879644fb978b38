// The stand-in library's file access on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "docuworks/standin/standin_files.h"
#include "core/text/cp932.h"

namespace limesifter::standin {
namespace {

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

// Closes on every path out of the scope that opened it.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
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
// dropped.
class DescriptorSink final : public ByteSink {
 public:
  explicit DescriptorSink(int fd) : fd_(fd) {}
  void Write(const char* data, std::size_t size) override {
    if (error_ == 0) error_ = WriteAll(fd_, data, size);
  }
  int error() const { return error_; }

 private:
  int fd_;
  int error_ = 0;
};

// Removes a file on every way out of the scope, unless it is kept.
class RemovedUnlessKept {
 public:
  explicit RemovedUnlessKept(const char* path) : path_(path) {}
  RemovedUnlessKept(const RemovedUnlessKept&) = delete;
  RemovedUnlessKept& operator=(const RemovedUnlessKept&) = delete;
  ~RemovedUnlessKept() {
    if (path_) ::unlink(path_);
  }
  void Keep() { path_ = nullptr; }

 private:
  const char* path_;
};

enum class Flush { kNo, kToDisk };

// Writes, flushes to disk when asked and closes; 0 or the errno of what
// failed.
int FinishFile(Descriptor& file, const FileWriter& write, Flush flush) {
  DescriptorSink sink(file.get());
  write(sink);
  if (sink.error() != 0) return sink.error();
  if (flush == Flush::kToDisk && ::fsync(file.get()) != 0) return errno;
  if (file.Close() != 0) return errno;
  return 0;
}

}  // namespace

DwResult SystemDocumentFiles::Read(const std::string& path, bool for_editing,
                                   std::string* bytes) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return kDwBadName;
  // Without blocking, so that a pipe or a device named like a document is
  // refused rather than waited for; the blocking mode is back for reading.
  Descriptor file(::open(native->c_str(),
                         (for_editing ? O_RDWR : O_RDONLY) | O_CLOEXEC |
                             O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return FromErrno(errno);
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return FromErrno(errno);
  if (!S_ISREG(info.st_mode)) return kDwCannotOpen;
  int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return FromErrno(errno);
  }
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
  return 0;
}

DwResult SystemDocumentFiles::Create(const std::string& path,
                                     const FileWriter& write) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return kDwBadName;
  Descriptor file(::open(native->c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                         0666));
  if (!file.valid()) return FromErrno(errno);
  // Ours: it did not exist a moment ago.
  RemovedUnlessKept created(native->c_str());
  // Not flushed: a new file replaces nothing that a crash could cost, and
  // most are read back and deleted at once (the plug-in's temporary pages).
  if (int error = FinishFile(file, write, Flush::kNo)) return FromErrno(error);
  created.Keep();
  return 0;
}

DwResult SystemDocumentFiles::Replace(const std::string& path,
                                      const FileWriter& write) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return kDwBadName;
  std::string folder = ".";
  std::string name = *native;
  std::size_t slash = native->rfind('/');
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : native->substr(0, slash);
    name = native->substr(slash + 1);
  }
  // The new file keeps the old one's permissions and, where the system lets
  // us, its owner.
  struct stat old_info;
  bool had_file = ::stat(native->c_str(), &old_info) == 0;

  std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".saving-XXXXXX";
  std::vector<char> temp_name(temp.begin(), temp.end());
  temp_name.push_back('\0');
  Descriptor file(::mkostemp(temp_name.data(), O_CLOEXEC));
  if (!file.valid()) return FromErrno(errno);
  RemovedUnlessKept saving(temp_name.data());
  int error = 0;
  if (had_file) {
    if (::fchown(file.get(), old_info.st_uid, old_info.st_gid) != 0) {
      // Only a privileged process may give a file away; keep our own.
    }
    if (::fchmod(file.get(), old_info.st_mode & 07777) != 0) error = errno;
  }
  if (!error) error = FinishFile(file, write, Flush::kToDisk);
  if (!error && ::rename(temp_name.data(), native->c_str()) != 0) error = errno;
  if (error) return FromErrno(error);
  saving.Keep();
  return 0;
}

std::string DisplayPath(const std::string& path) {
  return posix::Cp932ToUtf8Lossy(path);
}

bool AppendLogLine(const std::string& native_path, const std::string& line) {
  Descriptor file(::open(native_path.c_str(),
                         O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY,
                         0666));
  if (!file.valid()) return false;
  std::string text = line + "\n";
  if (WriteAll(file.get(), text.data(), text.size()) != 0) return false;
  return file.Close() == 0;
}

}  // namespace limesifter::standin
