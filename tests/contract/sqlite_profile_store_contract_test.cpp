// The profile store over the SQLite registry under ProfileStoreOverRegistry
// (profile_store_contract.h), one instantiation a file so that the suites
// compile apart.
#include <gtest/gtest.h>

#include "tests/contract/sqlite_registry_env.h"
#include "tests/contract/profile_store_contract.h"

namespace limesifter::testing {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(SqliteRegistryContract, ProfileStoreOverRegistry,
                               SqliteEnvs);

}  // namespace
}  // namespace limesifter::testing
