// A whole file read and written as bytes, for the native tests.
#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace limesifter::testing {

// The whole file; nullopt when it cannot be read.
inline std::optional<std::string> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Makes or replaces the file with exactly `bytes`; false when it could not,
// so that a test can ASSERT on it.
inline bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  out.close();
  return !out.fail();
}

}  // namespace limesifter::testing
