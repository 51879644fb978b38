// The profile store over the Windows registry layer under
// ProfileStoreOverRegistry (profile_store_contract.h), one instantiation a file
// so that the suites compile apart.
#include <gtest/gtest.h>

#include "tests/contract/win32_registry_env.h"
#include "tests/contract/profile_store_contract.h"

namespace limesifter::testing {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(Win32RegistryContract, ProfileStoreOverRegistry,
                               Win32Envs);

}  // namespace
}  // namespace limesifter::testing
