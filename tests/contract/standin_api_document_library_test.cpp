// The stand-in library through its exported functions (ApiDocumentLibrary),
// as the module reaches it, under the shared document library suite.
#include <gtest/gtest.h>

#include "tests/contract/standin_document_library_envs.h"
#include "tests/contract/typed_instance_name.h"

namespace limesifter::testing::contract {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(StandinDocumentLibraryContract,
                               DocumentLibraryContract,
                               ::testing::Types<StandInEnv>, InstanceNumber<0>);

}  // namespace
}  // namespace limesifter::testing::contract
