// The SQLite registry under RegistryStandInRules (registry_stand_in_rules.h),
// one instantiation a file so that the suites compile apart.
#include <gtest/gtest.h>

#include "tests/contract/sqlite_registry_env.h"
#include "tests/contract/registry_stand_in_rules.h"

namespace limesifter::testing {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(SqliteRegistryContract, RegistryStandInRules,
                               SqliteEnvs);

}  // namespace
}  // namespace limesifter::testing
