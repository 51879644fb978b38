// Runs the command-line host as a separate process, as a user would.
#pragma once

#include <cstdlib>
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

// `prefix` goes before the program (e.g. a command that drops privileges).
inline HostResult RunHost(const std::vector<std::string>& args,
                          const std::map<std::string, std::string>& env,
                          const std::string& scratch,
                          const std::string& prefix = "") {
  std::string command = "env";
  for (const auto& [name, value] : env) command += " " + name + "=" + Quote(value);
  command += " " + prefix + " " + Quote(BinaryDir() + "/limesifter");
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

}  // namespace limesifter::testing
