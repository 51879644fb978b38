#include "tests/standin/standin_test_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

extern char** environ;

namespace limesifter::standin::testing {
namespace {

namespace fs = std::filesystem;

// Folders first get their owner's full rights back, so that removal works
// for a non-root user after a test made them read-only.
void OpenUp(const fs::path& path) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(path, error))) return;
  ::chmod(path.c_str(), 0700);
  for (const auto& entry : fs::directory_iterator(path, error)) {
    OpenUp(entry.path());
  }
}

std::string TempRoot() {
  const char* root = std::getenv("TMPDIR");
  return root && *root ? root : "/tmp";
}

// A file for the probe's output, already unlinked: it goes with its
// descriptor.
int AnonymousFile() {
  std::string name = TempRoot() + "/standin-probe-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  int fd = ::mkstemp(buffer.data());
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  ::unlink(buffer.data());
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

TempDir::TempDir() {
  std::string name = TempRoot() + "/standin-test-XXXXXX";
  std::vector<char> buffer(name.begin(), name.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  OpenUp(path_);
  std::error_code error;
  fs::remove_all(path_, error);
}

std::string TempDir::File(const std::string& name) const {
  return path_ + "/" + name;
}

std::vector<std::string> TempDir::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file),
                     std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
  file.close();
  if (!file) throw std::runtime_error("cannot write " + path);
}

std::string WriteDocument(const TempDir& dir, const std::string& name,
                          const SketchDocument& document) {
  std::string path = dir.File(name);
  WriteBytes(path, SketchText(document));
  return path;
}

std::string WriteDocument(const TempDir& dir, const std::string& name,
                          const Sketch& pages) {
  return WriteDocument(dir, name, SketchDocument{{}, pages});
}

std::optional<SketchDocument> ReadDocument(const std::string& path) {
  std::optional<std::string> bytes = ReadBytes(path);
  if (!bytes) return std::nullopt;
  return ReadSketchDocument(*bytes);
}

ProbeRun RunProgram(const std::vector<std::string>& argv,
                    const Environment& env, int seconds) {
  std::vector<std::string> variables;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "LIMESIFTER_STANDIN_", 19) != 0) {
      variables.push_back(*e);
    }
  }
  for (const auto& [name, value] : env) variables.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& v : variables) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  int out = AnonymousFile();
  int err = AnonymousFile();
  ProbeRun run;
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  if (child > 0) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    for (;;) {
      pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child || (done < 0 && errno != EINTR)) break;
      if (Clock::now() >= deadline) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        run.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!run.timed_out && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  std::istringstream lines(ReadAll(out));
  for (std::string line; std::getline(lines, line);) run.lines.push_back(line);
  run.errors = ReadAll(err);
  ::close(out);
  ::close(err);
  return run;
}

ProbeRun RunProbe(const std::vector<std::string>& arguments,
                  const Environment& env, int seconds) {
  std::vector<std::string> argv = {LIMESIFTER_STANDIN_PROBE};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, env, seconds);
}

}  // namespace limesifter::standin::testing
