// The in-memory registry as the registry suites' environment: one
// instantiation of a suite a file (memory_registry_*_test.cpp,
// memory_profile_store_contract_test.cpp), so that they compile apart.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

#include "core/ports/registry.h"
#include "tests/fakes/memory_registry.h"

namespace limesifter::testing {

struct MemoryEnv {
  Registry& registry() { return memory; }
  std::optional<std::size_t> OpenKeys() { return memory.OpenKeyCount(); }
  MemoryRegistry memory;
};

using MemoryEnvs = ::testing::Types<MemoryEnv>;

}  // namespace limesifter::testing
