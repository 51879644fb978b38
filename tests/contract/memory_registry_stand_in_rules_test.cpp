// The in-memory registry under RegistryStandInRules
// (registry_stand_in_rules.h), one instantiation a file so that the suites
// compile apart.
#include <gtest/gtest.h>

#include "tests/contract/memory_registry_env.h"
#include "tests/contract/registry_stand_in_rules.h"

namespace limesifter::testing {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(MemoryRegistryContract, RegistryStandInRules,
                               MemoryEnvs);

}  // namespace
}  // namespace limesifter::testing
