// The in-memory registry under RegistryCodePage932 (registry_contract.h), one
// instantiation a file so that the suites compile apart.
#include <gtest/gtest.h>

#include "tests/contract/memory_registry_env.h"
#include "tests/contract/registry_contract.h"

namespace limesifter::testing {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(MemoryRegistryContract, RegistryCodePage932,
                               MemoryEnvs);

}  // namespace
}  // namespace limesifter::testing
