// Where the profile store never goes: odd paths, the hive's root, missing
// pointers, and counting open keys. The native stand-ins (the SQLite registry
// and the in-memory fake) answer as Wine's registry does; Windows itself was
// not consulted.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/ports/registry.h"
#include "tests/contract/registry_test_support.h"

namespace limesifter::testing {

// These tests use short paths directly below the environment's own root and even store a value on
// that root, so every test needs a registry of its own that starts empty. They check three things
// in turn: how a path is cut into components, how null arguments are answered, and how handles are
// counted. Rejected calls are often followed by a read or an open to show that nothing changed.
constexpr RegResult kExpectInvalidParameter = 87;  // ERROR_INVALID_PARAMETER
constexpr RegResult kExpectBadPathname = 161;      // ERROR_BAD_PATHNAME
constexpr RegResult kExpectNoAccess = 998;         // ERROR_NOACCESS

// Env needs more here than in the other suites: besides registry() it must offer OpenKeys(), the
// number of handles currently open.
template <typename Env>
class RegistryStandInRules : public ::testing::Test {
 protected:
  Registry& reg() { return env_.registry(); }
  Env env_;
};

TYPED_TEST_SUITE_P(RegistryStandInRules);

// The key a exists, so dropping the leading separator would make the first path succeed. The form
// of the path has to be judged before any lookup, and in the same way for opening, creating and
// deleting.
TYPED_TEST_P(RegistryStandInRules, ALeadingSeparatorIsABadPathname) {
  SeedKey(this->reg(), "a");
  for (const char* path : {"\\a", "\\", "\\\\a"}) {
    SCOPED_TRACE(path);
    RegKey key = 0;
    EXPECT_EQ(this->reg().OpenKey(path, RegAccess::kRead, &key), kExpectBadPathname);
    EXPECT_EQ(this->reg().CreateKey(path, &key), kExpectBadPathname);
    EXPECT_EQ(this->reg().DeleteKey(path), kExpectBadPathname);
  }
  // The rejected DeleteKey of \a must not have removed a.
  EXPECT_EQ(OpenResult(this->reg(), "a"), kRegSuccess);
}

// Repeated and trailing separators add no level: the seeded path makes just a and b, and every
// spelling in the list leads to the same key b.
TYPED_TEST_P(RegistryStandInRules, EmptyComponentsAreSkipped) {
  SeedValue(this->reg(), "a\\\\b\\", "v", REG_TYPE_BINARY, {1});
  for (const char* path : {"a\\b", "a\\b\\", "a\\\\b", "a\\\\\\b\\\\"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadValue(this->reg(), path, "v").data, Bytes{1});
  }
  // The trailing separator must not shift the target: b is deleted and its parent a stays.
  EXPECT_EQ(this->reg().DeleteKey("a\\b\\"), kRegSuccess);
  EXPECT_EQ(OpenResult(this->reg(), "a\\b"), kRegFileNotFound);
  EXPECT_EQ(OpenResult(this->reg(), "a"), kRegSuccess);
}

TYPED_TEST_P(RegistryStandInRules, EmptyAndNullPathNameTheRoot) {
  SeedValue(this->reg(), "", "v", REG_TYPE_BINARY, {9});
  EXPECT_EQ(ReadValue(this->reg(), "", "v").data, Bytes{9});
  RegKey root = 0;
  ASSERT_EQ(this->reg().OpenKey(nullptr, RegAccess::kRead, &root), kRegSuccess);
  std::uint32_t size = 0;
  EXPECT_EQ(this->reg().QueryValue(root, "v", nullptr, nullptr, &size), kRegSuccess);
  EXPECT_EQ(this->reg().CloseKey(root), kRegSuccess);
  // The root can be opened but not deleted. Null is treated differently here than in OpenKey:
  // there it names the root, while DeleteKey rejects it as a bad argument.
  EXPECT_EQ(this->reg().DeleteKey(""), kRegAccessDenied);
  EXPECT_EQ(this->reg().DeleteKey(nullptr), kExpectInvalidParameter);
}

TYPED_TEST_P(RegistryStandInRules, MissingPointersAreInvalidParameters) {
  SeedValue(this->reg(), "k", "v", REG_TYPE_BINARY, {1});
  EXPECT_EQ(this->reg().OpenKey("k", RegAccess::kRead, nullptr),
            kExpectInvalidParameter);
  EXPECT_EQ(this->reg().CreateKey("k", nullptr), kExpectInvalidParameter);
  HeldKey key(this->reg());
  ASSERT_EQ(key.Open("k", RegAccess::kAllAccess), kRegSuccess);
  std::uint8_t data[4] = {};
  EXPECT_EQ(this->reg().QueryValue(key.get(), "v", nullptr, data, nullptr),
            kExpectInvalidParameter);
  // Null data with a size of 4 has its own error code, and the stored byte must survive the failed
  // write.
  EXPECT_EQ(this->reg().SetValue(key.get(), "v", REG_TYPE_BINARY, nullptr, 4),
            kExpectNoAccess);
  EXPECT_EQ(ReadValue(this->reg(), "k", "v").data, Bytes{1});
  // No data of no size is an empty value.
  EXPECT_EQ(this->reg().SetValue(key.get(), "v", REG_TYPE_BINARY, nullptr, 0),
            kRegSuccess);
  ReadBack empty = ReadValue(this->reg(), "k", "v");
  EXPECT_EQ(empty.result, kRegSuccess);
  EXPECT_EQ(empty.data, Bytes{});
}

TYPED_TEST_P(RegistryStandInRules, CountsTheKeysLeftOpen) {
  SeedKey(this->reg(), "k");
  // Seeding must have closed its own handles, otherwise the counts below would all be too high.
  ASSERT_EQ(this->env_.OpenKeys(), std::size_t{0});
  RegKey a = 0;
  RegKey b = 0;
  RegKey missing = 0;
  ASSERT_EQ(this->reg().OpenKey("k", RegAccess::kRead, &a), kRegSuccess);
  ASSERT_EQ(this->reg().CreateKey("k\\sub", &b), kRegSuccess);
  EXPECT_EQ(this->reg().OpenKey("nothing", RegAccess::kRead, &missing),
            kRegFileNotFound);
  // Two handles are open, a and b. The failed open of a missing key must not be counted.
  EXPECT_EQ(this->env_.OpenKeys(), std::size_t{2});
  EXPECT_EQ(this->reg().CloseKey(a), kRegSuccess);
  EXPECT_EQ(this->reg().CloseKey(a), kExpectInvalidHandle);
  // The second close of a was rejected, so the count drops from 2 to 1 and not to 0.
  EXPECT_EQ(this->env_.OpenKeys(), std::size_t{1});
  // Deleting the key does not close the handle.
  EXPECT_EQ(this->reg().DeleteKey("k\\sub"), kRegSuccess);
  EXPECT_EQ(this->env_.OpenKeys(), std::size_t{1});
  EXPECT_EQ(this->reg().CloseKey(b), kRegSuccess);
  EXPECT_EQ(this->env_.OpenKeys(), std::size_t{0});
}

REGISTER_TYPED_TEST_SUITE_P(RegistryStandInRules, ALeadingSeparatorIsABadPathname,
                            EmptyComponentsAreSkipped,
                            EmptyAndNullPathNameTheRoot,
                            MissingPointersAreInvalidParameters,
                            CountsTheKeysLeftOpen);

}  // namespace limesifter::testing
