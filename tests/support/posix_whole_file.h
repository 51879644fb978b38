// A whole file read as bytes, for the native tests.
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

}  // namespace limesifter::testing
