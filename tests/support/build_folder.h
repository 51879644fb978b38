// The build folder of the tests, which CTest hands every test in
// LIMESIFTER_TEST_BINARY_DIR; the current folder when a test program is run
// by hand from there.
#pragma once

#include <cstdlib>
#include <string>

namespace limesifter::testing {

inline std::string BinaryDir() {
  const char* dir = std::getenv("LIMESIFTER_TEST_BINARY_DIR");
  return dir != nullptr ? dir : ".";
}

}  // namespace limesifter::testing
