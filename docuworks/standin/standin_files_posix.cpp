// The stand-in library's file access on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "docuworks/standin/standin_files.h"
#include "platform/posix/cp932.h"

namespace limesifter::standin {
namespace {

// Folds errno values into the codes callers can act on. Pass errno directly in the return
// statement: it is then read before the Descriptor's destructor calls close(), which may overwrite
// it.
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
  // A copy would close the same number twice, and by then the number might belong to another open
  // file.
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
    // Keeps the destructor from closing the number again, whether or not close() reported an
    // error.
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

// write() may take less than it was offered, so the loop goes on from where it stopped: of 10000
// bytes with 4096 taken, 5904 are left. An interrupted call is repeated; another error ends the
// loop with its errno.
int WriteAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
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

// Writes, flushes to disk and closes; 0 or the errno of what failed.
int FinishFile(Descriptor& file, const std::string& bytes) {
  if (int error = WriteAll(file.get(), bytes)) return error;
  // Has to come after the last write and before Close(), while the descriptor is still open. On an
  // early return the descriptor is left to its destructor.
  if (::fsync(file.get()) != 0) return errno;
  if (file.Close() != 0) return errno;
  return 0;
}

}  // namespace

// `bytes` is assigned only once the whole file has been read, so a failure leaves the caller's
// string unchanged.
DwResult ReadDocumentFile(const std::string& path, bool for_editing,
                          std::string* bytes) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return kDwBadName;
  // Nothing is written here; O_RDWR makes the open fail at once if the file cannot be edited.
  Descriptor file(
      ::open(native->c_str(), (for_editing ? O_RDWR : O_RDONLY) | O_CLOEXEC));
  if (!file.valid()) return FromErrno(errno);
  struct stat info;
  if (::fstat(file.get(), &info) != 0) return FromErrno(errno);
  // A folder can be opened with O_RDONLY, so it has to be caught here; with O_RDWR open() already
  // fails with EISDIR, which maps to the same code.
  if (S_ISDIR(info.st_mode)) return kDwCannotOpen;
  std::string text;
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return FromErrno(errno);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  *bytes = std::move(text);
  return 0;
}

DwResult CreateDocumentFile(const std::string& path, const std::string& bytes) {
  std::optional<std::string> native = NativePath(path);
  if (!native) return kDwBadName;
  // O_EXCL makes the existence check and the creation one step, so a failed open means the file is
  // not ours and must not be unlinked.
  Descriptor file(::open(native->c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!file.valid()) return FromErrno(errno);
  if (int error = FinishFile(file, bytes)) {
    ::unlink(native->c_str());  // ours: it did not exist a moment ago
    return FromErrno(error);
  }
  return 0;
}

// Writes a temporary file and renames it over the target, so that the path leads to either the old
// contents or the complete new ones.
DwResult ReplaceDocumentFile(const std::string& path,
                             const std::string& bytes) {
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

  // The temporary file sits in the target's folder because rename() does not work across file
  // systems. "d/a.json" gives "d/.a.json.saving-XXXXXX"; for "/a.json" the folder is dropped,
  // giving "/.a.json.saving-XXXXXX" without a double slash.
  std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".saving-XXXXXX";
  std::vector<char> temp_name(temp.begin(), temp.end());
  // mkostemp() replaces the X's in place, so it needs a writable, null-terminated buffer, which
  // then holds the real name for rename and unlink.
  temp_name.push_back('\0');
  Descriptor file(::mkostemp(temp_name.data(), O_CLOEXEC));
  if (!file.valid()) return FromErrno(errno);
  int error = 0;
  if (had_file) {
    if (::fchown(file.get(), old_info.st_uid, old_info.st_gid) != 0) {
      // Only a privileged process may give a file away; keep our own.
    }
    // Done after fchown(), which may clear the set-user-ID and set-group-ID bits; the mask drops
    // the file type from st_mode.
    if (::fchmod(file.get(), old_info.st_mode & 07777) != 0) error = errno;
  }
  if (!error) error = FinishFile(file, bytes);
  // Renamed only after the data is flushed and closed, so an incomplete file does not take the old
  // one's place.
  if (!error && ::rename(temp_name.data(), native->c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp_name.data());
    return FromErrno(error);
  }
  return 0;
}

std::string DisplayPath(const std::string& path) {
  return posix::Cp932ToUtf8Lossy(path);
}

bool AppendLogLine(const std::string& native_path, const std::string& line) {
  Descriptor file(::open(native_path.c_str(),
                         O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (!file.valid()) return false;
  // Joined first so that the line and its newline are offered to a single write(); with O_APPEND
  // each write lands at the current end of the file.
  std::string text = line + "\n";
  if (WriteAll(file.get(), text) != 0) return false;
  return file.Close() == 0;
}

}  // namespace limesifter::standin
