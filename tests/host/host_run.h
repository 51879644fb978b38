// Runs the command-line host as a separate process, as a user would.
#pragma once

#include <stdlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/build_folder.h"
#include "tests/support/posix_process.h"
#include "tests/support/posix_scratch.h"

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

// The user a run drops to (root only): its uid and gid.
struct RunAs {
  uid_t user;
  gid_t group;
};

// How long a host run may take before it is killed and fails.
inline constexpr std::chrono::seconds kHostTimeLimit{120};

// Runs `program` (default: the host of the build) in the folder `scratch`,
// where its output is kept, with `env` over our environment; `as` drops
// privileges to that user first.
inline HostResult RunHost(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::string& scratch,
                          std::optional<RunAs> as = std::nullopt,
                          const std::string& program = "") {
  ProcessLaunch launch;
  launch.argv.push_back(program.empty() ? BinaryDir() + "/limesifter" : program);
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  std::vector<std::string> overrides;
  for (const auto& [name, value] : env) overrides.push_back(name + "=" + value);
  launch.env = EnvironmentWith(overrides);
  launch.folder = scratch;
  launch.out_path = scratch + "/host.out";
  launch.err_path = scratch + "/host.err";
  if (as) {
    launch.user = as->user;
    launch.group = as->group;
  }
  const ProcessResult run = RunProcess(launch, kHostTimeLimit);
  EXPECT_FALSE(run.timed_out) << "the host ran past its time limit";
  HostResult result;
  result.exit_code = run.exit_code;
  result.out = run.out;
  result.err = run.err;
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
    dir_ = folder_.path();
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
  StagedHost(const StagedHost&) = delete;
  StagedHost& operator=(const StagedHost&) = delete;

  bool ok() const { return ok_; }
  std::string Program() const { return dir_ + "/limesifter"; }
  std::string Module() const { return dir_ + "/LimeSifter.so"; }

 private:
  ScratchFolder folder_{"limesifter-staged", "/tmp"};
  std::string dir_;
  bool ok_ = false;
};

}  // namespace limesifter::testing
