// The floor's file calls on POSIX systems: open, read or write, close,
// unlink, as the stand-in library and the plug-in make them.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "bench/floor/floor_files.h"

namespace floor_bench {
namespace {

// Text of the latest failed call. Success does not clear it, so it only means something after one
// of the functions has answered false.
std::string g_failure;

// Takes the error by value: errno is read at the call, before the string work here could change
// it. The answer is always false, so a caller can return it directly.
bool Fail(const char* call, const std::string& path, int error) {
  g_failure = std::string(call) + " " + path + ": " + std::strerror(error);
  return false;
}

}  // namespace

bool ReadWholeFile(const std::string& path, char* bytes, std::size_t size) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Fail("open", path, errno);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, bytes + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    // At end of file read answers 0 and sets no errno, so a file shorter than size is reported as
    // EIO.
    if (n <= 0) {
      int error = n < 0 ? errno : EIO;
      ::close(fd);
      return Fail("read", path, error);
    }
    got += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return Fail("close", path, errno);
  return true;
}

bool WriteWholeFile(const std::string& path, const char* bytes,
                    std::size_t size, bool exclusive) {
  // O_EXCL makes the open fail on an existing name; O_TRUNC empties the old file, so that no old
  // tail outlasts a shorter write.
  int fd = ::open(path.c_str(),
                  O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY |
                      (exclusive ? O_EXCL : O_TRUNC),
                  0666);
  if (fd < 0) return Fail("open", path, errno);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Kept before close, which may overwrite errno.
      int error = errno;
      ::close(fd);
      return Fail("write", path, error);
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return Fail("close", path, errno);
  return true;
}

bool RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0) return Fail("unlink", path, errno);
  return true;
}

std::string Failure() { return g_failure; }

}  // namespace floor_bench
