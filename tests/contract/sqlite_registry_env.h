// The SQLite registry over a database file of its own as the registry
// suites' environment: one instantiation of a suite a file
// (sqlite_registry_*_test.cpp, sqlite_profile_store_contract_test.cpp), so
// that they compile apart.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>

#include "core/ports/registry.h"
#include "platform/posix/sqlite_registry.h"
#include "tests/support/posix_scratch.h"

namespace limesifter::testing {

struct SqliteEnv {
  Registry& registry() { return sqlite; }
  std::optional<std::size_t> OpenKeys() { return sqlite.OpenHandleCount(); }
  ScratchFolder dir;
  posix::SqliteRegistry sqlite{dir.File("registry.sqlite3")};
};

using SqliteEnvs = ::testing::Types<SqliteEnv>;

}  // namespace limesifter::testing
