#include "host/host_platform.h"

namespace limesifter::host {

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

// The native message box already writes to standard error and goes on.
void PrepareHost() {}

}  // namespace limesifter::host
