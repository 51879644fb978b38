// The SQLite registry over a database file of its own as the registry
// suites' environment: one instantiation of a suite a file
// (sqlite_registry_*_test.cpp, sqlite_profile_store_contract_test.cpp), so
// that they compile apart.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "core/ports/registry.h"
#include "platform/posix/sqlite_registry.h"

namespace limesifter::testing {

// A fresh folder under the temporary directory, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "limesifter-registry-XXXXXX")
            .string();
    if (mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
    } else {
      ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    }
  }
  ~ScratchDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct SqliteEnv {
  Registry& registry() { return sqlite; }
  std::optional<std::size_t> OpenKeys() { return sqlite.OpenHandleCount(); }
  ScratchDir dir;
  posix::SqliteRegistry sqlite{dir.File("registry.sqlite3")};
};

using SqliteEnvs = ::testing::Types<SqliteEnv>;

}  // namespace limesifter::testing
