// Runs the command-line host as a separate process, as a user would.
#pragma once

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace limesifter::testing {

struct HostResult {
  int exit_code = -1;
  std::string out;
  std::string err;
  // Standard error split into lines.
  std::vector<std::string> ErrLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

inline std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::string BinaryDir() {
  const char* dir = std::getenv("LIMESIFTER_TEST_BINARY_DIR");
  return dir != nullptr ? dir : ".";
}

// Runs `program` (default: the host of the build) in the folder `scratch`,
// where its output is kept. `prefix` goes before the program (e.g. a command
// that drops privileges).
inline HostResult RunHost(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::string& scratch,
                          const std::string& prefix = "",
                          const std::string& program = "") {
  std::string command = "cd " + Quote(scratch) + " && env";
  for (const auto& [name, value] : env) command += " " + name + "=" + Quote(value);
  command += " " + prefix + " " +
             Quote(program.empty() ? BinaryDir() + "/limesifter" : program);
  for (const std::string& arg : args) command += " " + Quote(arg);
  const std::string out = scratch + "/host.out";
  const std::string err = scratch + "/host.err";
  command += " </dev/null >" + Quote(out) + " 2>" + Quote(err);
  HostResult result;
  int status = std::system(command.c_str());
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out);
  result.err = ReadFile(err);
  return result;
}

// The host, the module and the document library copied into a fresh folder
// under /tmp that every user may read and run: another user may not reach
// the build tree (a checkout under /root, say). The module finds the library
// beside itself (its run path starts with $ORIGIN); the rest are the
// system's libraries.
class StagedHost {
 public:
  StagedHost() {
    char pattern[] = "/tmp/limesifter-staged-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    dir_ = pattern;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::permissions(dir_, fs::perms(0755), error);
    for (const char* file : {"limesifter", "LimeSifter.so", "xdwapi.so"}) {
      if (error) return;
      fs::copy_file(BinaryDir() + "/" + file, dir_ + "/" + file, error);
      if (!error) fs::permissions(dir_ + "/" + file, fs::perms(0755), error);
    }
    ok_ = !error;
  }
  ~StagedHost() {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  StagedHost(const StagedHost&) = delete;
  StagedHost& operator=(const StagedHost&) = delete;

  bool ok() const { return ok_; }
  std::string Program() const { return dir_ + "/limesifter"; }
  std::string Module() const { return dir_ + "/LimeSifter.so"; }

 private:
  std::string dir_;
  bool ok_ = false;
};

}  // namespace limesifter::testing
