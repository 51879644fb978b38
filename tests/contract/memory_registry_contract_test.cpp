// The in-memory registry: the shared RegistryContract (the other suites over
// it are in files of their own), its own test facilities, and the profile
// store on the paths only failure injection reaches.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "profile/my_data.h"
#include "tests/contract/memory_registry_env.h"
#include "tests/contract/profile_store_contract.h"
#include "tests/contract/registry_contract.h"
#include "tests/fakes/memory_registry.h"

namespace limesifter::testing {
namespace {

// Runs the shared suite against the in-memory registry, then checks the fake's own failure queue,
// call log and seeding, and last runs MyData with one registry call made to fail. FailNext stores
// a result code for one operation, and the next call of that operation uses it up, so it has to be
// set before the call under test. The outcome is then read through KeyExists, GetValue and
// OpenKeyCount, which need no handle. Each test, and each row of a table, builds its own
// MemoryRegistry, so a code that was not used up cannot reach the next one.
INSTANTIATE_TYPED_TEST_SUITE_P(MemoryRegistryContract,
                               RegistryContract, MemoryEnvs);

// Codes for one operation queue up in order: the first open answers 5, the second 1016, and the
// third works again. The CreateKey in between takes nothing from the queue, since it is kept per
// operation.
TEST(MemoryRegistryTest, FailNextFailsTheNextCallsOfThatOperationOnly) {
  MemoryRegistry registry;
  registry.PutKey("k");
  registry.FailNext(RegOp::kOpenKey, 5);
  registry.FailNext(RegOp::kOpenKey, 1016);
  RegKey key = 0;
  ASSERT_EQ(registry.CreateKey("k", &key), kRegSuccess);  // another operation
  ASSERT_EQ(registry.CloseKey(key), kRegSuccess);
  EXPECT_EQ(registry.OpenKey("k", RegAccess::kRead, &key), 5);
  EXPECT_EQ(registry.OpenKey("k", RegAccess::kRead, &key), 1016);
  // A refused open must not count as an open key, or the leak checks of the store tests below
  // would report keys that nobody holds.
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
  ASSERT_EQ(registry.OpenKey("k", RegAccess::kRead, &key), kRegSuccess);
  EXPECT_EQ(registry.CloseKey(key), kRegSuccess);
}

// An injected code stands in for the whole call: nothing is created, stored, removed or written to
// the caller's buffers. The checks on MyData below depend on this, because what they find in the
// registry must come from the calls that did go through.
TEST(MemoryRegistryTest, AnInjectedFailureChangesNothing) {
  MemoryRegistry registry;
  registry.PutValue("k", "v", REG_TYPE_DWORD, {1, 2, 3, 4});
  RegKey key = 0;

  registry.FailNext(RegOp::kCreateKey, 5);
  EXPECT_EQ(registry.CreateKey("new", &key), 5);
  EXPECT_FALSE(registry.KeyExists("new"));
  EXPECT_EQ(registry.OpenKeyCount(), 0u);

  ASSERT_EQ(registry.OpenKey("k", RegAccess::kAllAccess, &key), kRegSuccess);
  const std::uint8_t data[1] = {9};
  // Had this call gone through, the value would now be one binary byte. The GetValue at the end of
  // the test shows that neither this write nor the two deletes after it had an effect.
  registry.FailNext(RegOp::kSetValue, 1016);
  EXPECT_EQ(registry.SetValue(key, "v", REG_TYPE_BINARY, data, 1), 1016);
  registry.FailNext(RegOp::kDeleteValue, 5);
  EXPECT_EQ(registry.DeleteValue(key, "v"), 5);
  std::uint8_t read[4] = {0xee, 0xee, 0xee, 0xee};
  std::uint32_t size = sizeof read;
  // A genuine "more data" answer reports the size needed. The injected one leaves both size and
  // buffer alone, which the 0xee filling makes visible.
  registry.FailNext(RegOp::kQueryValue, 234);
  EXPECT_EQ(registry.QueryValue(key, "v", nullptr, read, &size), 234);
  EXPECT_EQ(size, sizeof read);
  EXPECT_EQ(read[0], 0xee);
  ASSERT_EQ(registry.CloseKey(key), kRegSuccess);

  registry.FailNext(RegOp::kDeleteKey, 5);
  EXPECT_EQ(registry.DeleteKey("k"), 5);
  EXPECT_EQ(registry.GetValue("k", "v"), (StoredValue{REG_TYPE_DWORD, {1, 2, 3, 4}}));
}

// Closing is the exception to the rule that an injected failure changes nothing: the code is
// returned, but the key is released all the same. A caller that ignores the result of CloseKey
// therefore leaves nothing open.
TEST(MemoryRegistryTest, AFailedCloseStillClosesTheKey) {
  MemoryRegistry registry;
  registry.PutKey("k");
  RegKey key = 0;
  ASSERT_EQ(registry.OpenKey("k", RegAccess::kRead, &key), kRegSuccess);
  registry.FailNext(RegOp::kCloseKey, 6);
  EXPECT_EQ(registry.CloseKey(key), 6);
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
  EXPECT_EQ(registry.CloseKey(key), 6);  // really gone, not injected
}

// Every call leaves one line, whether it succeeds, fails or is made to fail. Create, open and
// delete log the path as the caller spelled it, so "a\\b" stays in lower case. Calls on a handle
// log the path of its key, and a handle already closed shows as "?".
TEST(MemoryRegistryTest, LogsEveryCallWithPathsAndNames) {
  MemoryRegistry registry;
  RegKey created = 0;
  RegKey opened = 0;
  const std::uint8_t data[4] = {};
  std::uint32_t size = 0;
  registry.CreateKey("A\\B", &created);
  registry.SetValue(created, "style", REG_TYPE_DWORD, data, 4);
  registry.OpenKey("a\\b", RegAccess::kSetValue, &opened);
  registry.OpenKey("missing", RegAccess::kRead, &opened);  // logged as well
  registry.QueryValue(created, "style", nullptr, nullptr, &size);
  registry.DeleteValue(created, "style");
  registry.CloseKey(created);
  registry.CloseKey(created);
  registry.FailNext(RegOp::kDeleteKey, 5);
  registry.DeleteKey("A\\B");
  const std::vector<std::string> expected = {
      "RegCreateKeyExA path=A\\B",
      "RegSetValueExA key=A\\B name=style type=4 size=4",
      "RegOpenKeyExA path=a\\b access=set_value",
      "RegOpenKeyExA path=missing access=read",
      "RegQueryValueExA key=A\\B name=style",
      "RegDeleteValueA key=A\\B name=style",
      "RegCloseKey key=A\\B",
      "RegCloseKey key=?",
      "RegDeleteKeyA path=A\\B",
  };
  EXPECT_EQ(registry.Log(), expected);
  registry.ClearLog();
  EXPECT_TRUE(registry.Log().empty());
}

// PutValue makes the missing parents too: seeding P\Q\R also creates P and P\Q. Lookups ignore
// ASCII case, while the type number and the zero bytes in the data come back as they were given.
// GetValue answers nullopt alike for a missing value, a key without values and a missing key.
TEST(MemoryRegistryTest, SeedingAndInspectionGoAroundHandlesAndTheLog) {
  MemoryRegistry registry;
  registry.PutValue("P\\Q\\R", "Name", 0x4c53, {0, 1, 0});
  registry.PutKey("P\\Empty");
  EXPECT_TRUE(registry.KeyExists("P"));
  EXPECT_TRUE(registry.KeyExists("p\\q"));
  EXPECT_TRUE(registry.KeyExists("P\\Empty"));
  EXPECT_FALSE(registry.KeyExists("P\\Q\\R\\S"));
  EXPECT_EQ(registry.GetValue("p\\q\\r", "NAME"), (StoredValue{0x4c53, {0, 1, 0}}));
  EXPECT_EQ(registry.GetValue("P\\Q\\R", "other"), std::nullopt);
  EXPECT_EQ(registry.GetValue("P\\Empty", "Name"), std::nullopt);
  EXPECT_EQ(registry.GetValue("P\\Nowhere", "Name"), std::nullopt);
  EXPECT_TRUE(registry.Log().empty());
  EXPECT_EQ(registry.OpenKeyCount(), 0u);
  // What was seeded is what the operations see.
  EXPECT_EQ(ReadValue(registry, "P\\Q\\R", "name").data, (Bytes{0, 1, 0}));
  EXPECT_EQ(registry.DeleteKey("P\\Empty"), kRegSuccess);
  EXPECT_FALSE(registry.KeyExists("P\\Empty"));
}

// The profile store with one registry call failing: the answer it gives,
// what is left in the registry, and that no key stays open.
constexpr std::uint32_t kStored = 0x11223344;
// The bytes of kStored as a DWORD is stored, lowest first: 0x11223344 becomes 44 33 22 11.
const Bytes kStoredBytes = {0x44, 0x33, 0x22, 0x11};
constexpr char kCommand[] = "cmd";

std::string CommandKey() { return ProfileKeyPath(kCommand); }

// Only "not found" and, for the value, "more data" mean that there is no
// profile; every other answer is the store failing.
TEST(ProfileStoreFailureTest, ReadStyleWhenACallFails) {
  struct Case {
    RegOp op;
    RegResult code;
    ProfileRead result;
    std::uint32_t style;
  };
  // The close row differs from the rest: by then the value has been read, so the failure is
  // ignored and style holds kStored. In the other rows style must keep its old value.
  const Case cases[] = {
      {RegOp::kOpenKey, 2, ProfileRead::kNoProfile, kUntouched},
      {RegOp::kOpenKey, 5, ProfileRead::kStoreFailed, kUntouched},
      {RegOp::kOpenKey, 170, ProfileRead::kStoreFailed, kUntouched},
      {RegOp::kOpenKey, 1016, ProfileRead::kStoreFailed, kUntouched},
      {RegOp::kQueryValue, 2, ProfileRead::kNoProfile, kUntouched},
      {RegOp::kQueryValue, 234, ProfileRead::kNoProfile, kUntouched},
      {RegOp::kQueryValue, 5, ProfileRead::kStoreFailed, kUntouched},
      {RegOp::kQueryValue, 170, ProfileRead::kStoreFailed, kUntouched},
      {RegOp::kQueryValue, 1018, ProfileRead::kStoreFailed, kUntouched},
      {RegOp::kCloseKey, 6, ProfileRead::kRead, kStored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("op " + std::to_string(static_cast<int>(c.op)) + " answers " +
                 std::to_string(c.code));
    MemoryRegistry registry;
    registry.PutValue(CommandKey(), "style", REG_TYPE_DWORD, kStoredBytes);
    registry.FailNext(c.op, c.code);
    MyData data(registry);
    data.style = kUntouched;
    EXPECT_EQ(ReadFound(data, kCommand), c.result);
    EXPECT_EQ(data.style, c.style);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);

    // The boolean read says the same.
    registry.FailNext(c.op, c.code);
    // The first read used up the queued code, hence the second FailNext. Style is reset as well,
    // since in the close row it already holds kStored and the check below would pass without a
    // read.
    data.style = kUntouched;
    EXPECT_EQ(data.ReadStyle(kCommand), c.result == ProfileRead::kRead);
    EXPECT_EQ(data.style, c.style);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
  }
}

TEST(ProfileStoreFailureTest, WriteStyleWhenACallFails) {
  struct Case {
    RegOp op;
    RegResult code;
    bool written;
    bool key_exists;
    std::optional<StoredValue> value;
  };
  // The rows follow the order of the calls in a write. A failed SetValue leaves the freshly
  // created key behind without a value, as nothing is rolled back, and a failed close still counts
  // as written.
  const Case cases[] = {
      {RegOp::kCreateKey, 5, false, false, std::nullopt},
      {RegOp::kSetValue, 5, false, true, std::nullopt},
      {RegOp::kCloseKey, 6, true, true, StoredValue{REG_TYPE_DWORD, kStoredBytes}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("op " + std::to_string(static_cast<int>(c.op)));
    MemoryRegistry registry;
    registry.FailNext(c.op, c.code);
    MyData data(registry);
    data.style = kStored;
    EXPECT_EQ(data.WriteStyle(kCommand), c.written);
    EXPECT_EQ(registry.KeyExists(CommandKey()), c.key_exists);
    EXPECT_EQ(registry.GetValue(CommandKey(), "style"), c.value);
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
  }
}

TEST(ProfileStoreFailureTest, DeleteProfileWhenACallFails) {
  struct Case {
    RegOp op;
    RegResult code;
    bool key_exists;
    bool value_exists;
  };
  // A failed open ends the deletion with everything in place. After a failed DeleteValue or
  // CloseKey the key is deleted nevertheless. When DeleteKey itself fails, the value is already
  // gone and an empty key remains.
  const Case cases[] = {
      {RegOp::kOpenKey, 5, true, true},
      {RegOp::kDeleteValue, 5, false, false},  // the key takes it along
      {RegOp::kCloseKey, 6, false, false},
      {RegOp::kDeleteKey, 5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("op " + std::to_string(static_cast<int>(c.op)));
    MemoryRegistry registry;
    registry.PutValue(CommandKey(), "style", REG_TYPE_DWORD, kStoredBytes);
    registry.FailNext(c.op, c.code);
    MyData(registry).DeleteProfile(kCommand);
    EXPECT_EQ(registry.KeyExists(CommandKey()), c.key_exists);
    EXPECT_EQ(registry.GetValue(CommandKey(), "style").has_value(), c.value_exists);
    // Seeding the command's key also made the plug-in's key above it, which has to outlast the
    // deletion in every row.
    EXPECT_TRUE(registry.KeyExists(kPluginKey));
    EXPECT_EQ(registry.OpenKeyCount(), 0u);
  }
}

// Reading asks only for read access and deleting only for setting values,
// so that both work where the user may not do more.
TEST(ProfileStoreFailureTest, AsksOnlyForTheAccessItNeeds) {
  MemoryRegistry registry;
  registry.PutValue(CommandKey(), "style", REG_TYPE_DWORD, kStoredBytes);
  MyData data(registry);
  ASSERT_TRUE(data.ReadStyle(kCommand));
  data.DeleteProfile(kCommand);
  std::vector<std::string> opens;
  for (const std::string& line : registry.Log()) {
    // rfind with position 0 is a test for the start of the line, so only the opens are kept. The
    // whole list is compared, so one additional open by either call would fail the test.
    if (line.rfind("RegOpenKeyExA ", 0) == 0) opens.push_back(line);
  }
  const std::string path = CommandKey();
  const std::vector<std::string> expected = {
      "RegOpenKeyExA path=" + path + " access=read",
      "RegOpenKeyExA path=" + path + " access=set_value",
  };
  EXPECT_EQ(opens, expected);
}

}  // namespace
}  // namespace limesifter::testing
