// The stand-in library in-process over files in memory, with the plug-in's
// kind of paths, under the shared document library suite.
#include <gtest/gtest.h>

#include "tests/contract/standin_document_library_envs.h"
#include "tests/contract/typed_instance_name.h"

namespace limesifter::testing::contract {
namespace {

INSTANTIATE_TYPED_TEST_SUITE_P(StandinDocumentLibraryContract,
                               DocumentLibraryContract,
                               ::testing::Types<MemoryStandInEnv>, InstanceNumber<2>);

}  // namespace
}  // namespace limesifter::testing::contract
