// A typed suite instantiated for one type a file still names its tests by
// the type's place in the list the types once shared: Prefix/Suite/N.
#pragma once

#include <string>

namespace limesifter::testing {

template <int N>
struct InstanceNumber {
  template <typename T>
  static std::string GetName(int) {
    return std::to_string(N);
  }
};

}  // namespace limesifter::testing
