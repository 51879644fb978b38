// What every Registry must do, as Windows does it: typed suites to
// instantiate once per implementation with an environment type (see
// registry_test_support.h).
//
//   RegistryContract      keys, values, sizes, handles, access, deletion.
//   RegistryCodePage932   paths and names with double-byte characters; on
//                         Windows this needs the system code page 932, the
//                         host's.
//
// Everything happens under kContractRoot.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/ports/registry.h"
#include "tests/contract/registry_test_support.h"

namespace limesifter::testing {

// Each test seeds keys and values with the shared helpers, calls the registry port directly with
// raw handles, and checks both the result code and the state left behind. That state is mostly
// read back through ReadValue and OpenResult, which take a path instead of the handle under test,
// so a handle with limited access or a deleted key can still be checked from outside. Tests reuse
// plain names such as k and many leave them in place, so an environment has to begin every test
// with nothing under this root. The second suite runs the same kind of checks on multi-byte names.
inline constexpr char kContractRoot[] = "Software\\LimeSifterContract";

// Puts one separator between root and path, so relative must not begin with a backslash of its
// own. The result is a temporary: Under(path).c_str() is valid only until the end of the full
// expression, which is enough for the calls below but not for keeping the pointer.
inline std::string Under(const std::string& relative) {
  return std::string(kContractRoot) + "\\" + relative;
}

// GoogleTest constructs a new fixture for every test, so env_ is built before the test body and
// destroyed after it. A HeldKey declared in a body therefore goes away while its registry still
// exists. Env must be default-constructible and offer registry().
template <typename Env>
class RegistryContract : public ::testing::Test {
 protected:
  // The tests spell this as this->reg() because the fixture is a dependent base class, where an
  // unqualified name would not be found.
  Registry& reg() { return env_.registry(); }
  Env env_;
};

TYPED_TEST_SUITE_P(RegistryContract);

// One Create call has to produce three keys: a, a\b and a\b\c. Each is then opened by its own
// path, which shows that the parents are real keys and not just prefixes of the deepest one.
TYPED_TEST_P(RegistryContract, CreateKeyMakesMissingParentsWithoutValues) {
  HeldKey created(this->reg());
  ASSERT_EQ(created.Create(Under("a\\b\\c")), kRegSuccess);
  EXPECT_NE(created.get(), 0u);
  for (const char* path : {"a", "a\\b", "a\\b\\c"}) {
    SCOPED_TRACE(path);
    HeldKey key(this->reg());
    ASSERT_EQ(key.Open(Under(path), RegAccess::kRead), kRegSuccess);
    std::uint32_t size = 0;
    // With a null buffer a value of any size, even an empty one, would answer success, so
    // file-not-found proves that the key has no default value at all.
    EXPECT_EQ(this->reg().QueryValue(key.get(), "", nullptr, nullptr, &size),
              kRegFileNotFound);
    EXPECT_EQ(this->reg().QueryValue(key.get(), "style", nullptr, nullptr, &size),
              kRegFileNotFound);
  }
}

// Creating over an existing key must open it and not reset it. The value was written before the
// second Create, so seeing 7, 8 through the new handle shows that nothing was cleared.
TYPED_TEST_P(RegistryContract, CreateKeyOpensAnExistingKeyWithItsValues) {
  SeedValue(this->reg(), Under("k"), "v", REG_TYPE_BINARY, {7, 8});
  HeldKey again(this->reg());
  ASSERT_EQ(again.Create(Under("k")), kRegSuccess);
  std::uint8_t data[2] = {};
  std::uint32_t size = sizeof data;
  EXPECT_EQ(this->reg().QueryValue(again.get(), "v", nullptr, data, &size),
            kRegSuccess);
  EXPECT_EQ(Bytes(data, data + size), (Bytes{7, 8}));
}

// Besides plainly absent paths, this tries near misses of present: one letter more and one letter
// less. A lookup that compares only a prefix would accept one of them.
TYPED_TEST_P(RegistryContract, OpenKeyOfMissingKeyAnswersFileNotFound) {
  SeedKey(this->reg(), Under("present"));
  for (const char* path : {"missing", "present\\missing", "missing\\deeper",
                           "presentx", "presen"}) {
    SCOPED_TRACE(path);
    RegKey key = 0;
    // The answer must not depend on the rights asked for: a missing key is reported as missing
    // even to a caller who asks for full access.
    for (RegAccess access :
         {RegAccess::kRead, RegAccess::kSetValue, RegAccess::kAllAccess}) {
      EXPECT_EQ(this->reg().OpenKey(Under(path).c_str(), access, &key),
                kRegFileNotFound);
    }
  }
  // The neighbouring key still opens, so the failures above come from the names and not from a
  // missing root.
  EXPECT_EQ(OpenResult(this->reg(), Under("present")), kRegSuccess);
}

// The type is a label stored beside the bytes, and it neither limits nor converts them. A DWORD
// may hold two bytes, and a number with no predefined meaning comes back unchanged.
TYPED_TEST_P(RegistryContract, ValuesKeepTheirTypeAndBytes) {
  Bytes long_data(300);
  // Zeros fall at index 0, 7, 14 and so on, so code that treats the data as a C string would stop
  // at once. Past 255 the cast wraps: index 257 stores 1.
  for (std::size_t i = 0; i < long_data.size(); ++i) {
    long_data[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0 : i);
  }
  struct Case {
    std::uint32_t type;
    Bytes data;
  };
  const std::vector<Case> cases = {
      {0, {}},                                     // REG_NONE, empty
      {REG_TYPE_BINARY, {}},
      {REG_TYPE_BINARY, {0x00}},
      {REG_TYPE_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {REG_TYPE_DWORD, {0x01, 0x02}},              // a DWORD of odd size
      {5, {0x12, 0x34, 0x56, 0x78}},               // REG_DWORD_BIG_ENDIAN
      {11, {1, 0, 0, 0, 0, 0, 0, 0x80}},           // REG_QWORD
      {0x4c53, {0xff, 0x00, 0xfe}},                // a type of its own
      {REG_TYPE_BINARY, long_data},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE("case " + std::to_string(i));
    // Each case gets its own key, v0 to v8, so no result can be left over from an earlier case.
    const std::string path = Under("v" + std::to_string(i));
    SeedValue(this->reg(), path, "value", cases[i].type, cases[i].data);

    HeldKey key(this->reg());
    ASSERT_EQ(key.Open(path, RegAccess::kRead), kRegSuccess);
    // The odd starting numbers show that the call really writes both outputs. For an empty value
    // the size has to change from 0xdead to 0.
    std::uint32_t type = 0xdead;
    std::uint32_t size = 0xdead;
    ASSERT_EQ(this->reg().QueryValue(key.get(), "value", &type, nullptr, &size),
              kRegSuccess);
    EXPECT_EQ(type, cases[i].type);
    EXPECT_EQ(size, cases[i].data.size());

    // The spare byte matters for the empty cases: data() of an empty vector may be null, and a
    // null buffer would turn this read into a size query.
    Bytes data(cases[i].data.size() + 1, 0xee);  // never a null pointer
    // The size offered leaves out the spare byte, so a buffer of exactly the right length must be
    // enough. For an empty value that means offering 0 bytes and still getting success.
    size = static_cast<std::uint32_t>(cases[i].data.size());
    type = 0xdead;
    ASSERT_EQ(this->reg().QueryValue(key.get(), "value", &type, data.data(), &size),
              kRegSuccess);
    EXPECT_EQ(type, cases[i].type);
    // This has to stop the test on failure, because the next line uses size as an offset into data
    // and a wrong one could run past its end.
    ASSERT_EQ(size, cases[i].data.size());
    EXPECT_EQ(Bytes(data.begin(), data.begin() + size), cases[i].data);
  }
}

// The size goes in as the capacity and comes out as the length: 16 in, 3 out. The whole buffer is
// compared, so the 13 bytes after the data must keep their 0xee filling.
TYPED_TEST_P(RegistryContract, LargerBufferGetsTheDataAndItsSize) {
  SeedValue(this->reg(), Under("k"), "v", REG_TYPE_BINARY, {1, 2, 3});
  HeldKey key(this->reg());
  ASSERT_EQ(key.Open(Under("k"), RegAccess::kRead), kRegSuccess);
  Bytes data(16, 0xee);
  std::uint32_t size = static_cast<std::uint32_t>(data.size());
  ASSERT_EQ(this->reg().QueryValue(key.get(), "v", nullptr, data.data(), &size),
            kRegSuccess);
  EXPECT_EQ(size, 3u);
  Bytes expected(16, 0xee);
  expected[0] = 1;
  expected[1] = 2;
  expected[2] = 3;
  EXPECT_EQ(data, expected);
}

// A short buffer gets no partial data, but the caller learns the full size and can try again with
// enough room. The offer of 4 is one byte short of the 5 stored and catches an off-by-one
// comparison.
TYPED_TEST_P(RegistryContract, ShortBufferAnswersMoreDataAndLeavesItAlone) {
  const Bytes stored = {1, 2, 3, 4, 5};
  SeedValue(this->reg(), Under("k"), "v", REG_TYPE_BINARY, stored);
  HeldKey key(this->reg());
  ASSERT_EQ(key.Open(Under("k"), RegAccess::kRead), kRegSuccess);
  for (std::uint32_t offered : {0u, 1u, 4u}) {
    SCOPED_TRACE("offered " + std::to_string(offered));
    Bytes data(8, 0xee);
    // The call overwrites size, so it is set anew on each pass. Offering 0 with a real buffer
    // counts as too short, whereas a null buffer with the same 0 is a size query and succeeds.
    std::uint32_t size = offered;
    EXPECT_EQ(this->reg().QueryValue(key.get(), "v", nullptr, data.data(), &size),
              kRegMoreData);
    EXPECT_EQ(size, stored.size());
    EXPECT_EQ(data, Bytes(8, 0xee));
  }
}

// Without a buffer the incoming size is ignored: 0, 2 and 100 all become 6, and even an offer that
// is too small answers success. The stored DWORD has six bytes, so an answer of 4 would mean the
// size was derived from the type.
TYPED_TEST_P(RegistryContract, NullDataAsksForTheSize) {
  SeedValue(this->reg(), Under("k"), "v", REG_TYPE_DWORD, {1, 2, 3, 4, 5, 6});
  HeldKey key(this->reg());
  ASSERT_EQ(key.Open(Under("k"), RegAccess::kRead), kRegSuccess);
  for (std::uint32_t offered : {0u, 2u, 100u}) {
    std::uint32_t type = 0;
    std::uint32_t size = offered;
    EXPECT_EQ(this->reg().QueryValue(key.get(), "v", &type, nullptr, &size),
              kRegSuccess);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(type, REG_TYPE_DWORD);
  }
}

// Covers a key with no values and a key that has only a different one, since a lookup might answer
// correctly for the first and still return the wrong entry for the second. The name othe is a
// prefix of the stored other and must not match it.
TYPED_TEST_P(RegistryContract, MissingValueAnswersFileNotFound) {
  SeedKey(this->reg(), Under("empty"));
  SeedValue(this->reg(), Under("other"), "other", REG_TYPE_DWORD, {1, 0, 0, 0});
  for (const char* path : {"empty", "other"}) {
    SCOPED_TRACE(path);
    HeldKey key(this->reg());
    ASSERT_EQ(key.Open(Under(path), RegAccess::kRead), kRegSuccess);
    std::uint8_t data[4] = {};
    std::uint32_t size = sizeof data;
    EXPECT_EQ(this->reg().QueryValue(key.get(), "style", nullptr, data, &size),
              kRegFileNotFound);
    EXPECT_EQ(this->reg().QueryValue(key.get(), "othe", nullptr, nullptr, &size),
              kRegFileNotFound);
  }
}

// The data goes from 8 bytes to 4, to none, then to 9, so bytes left from a longer value or a
// buffer that cannot grow would show up.
TYPED_TEST_P(RegistryContract, SetValueReplacesTypeAndData) {
  HeldKey key(this->reg());
  ASSERT_EQ(key.Create(Under("k")), kRegSuccess);
  struct Step {
    std::uint32_t type;
    Bytes data;
  };
  const std::vector<Step> steps = {{REG_TYPE_BINARY, {1, 2, 3, 4, 5, 6, 7, 8}},
                                   {REG_TYPE_DWORD, {9, 8, 7, 6}},
                                   {REG_TYPE_BINARY, {}},
                                   {11, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
  for (const Step& step : steps) {
    // For the empty step data() may be null, so a write of null with size 0 has to be accepted as
    // an empty value.
    ASSERT_EQ(this->reg().SetValue(key.get(), "v", step.type, step.data.data(),
                                   static_cast<std::uint32_t>(step.data.size())),
              kRegSuccess);
    // ReadValue goes by path while key is still open, so a write must be visible at once and not
    // only after the writing handle is closed.
    ReadBack read = ReadValue(this->reg(), Under("k"), "v");
    EXPECT_EQ(read.result, kRegSuccess);
    EXPECT_EQ(read.type, step.type);
    EXPECT_EQ(read.data, step.data);
  }
}

// The second write uses another spelling and must replace the value, not add a second one beside
// it. The two data sets differ in length, 1 byte against 2, so the read shows which one was kept.
TYPED_TEST_P(RegistryContract, ValueNamesIgnoreAsciiCase) {
  HeldKey key(this->reg());
  ASSERT_EQ(key.Create(Under("k")), kRegSuccess);
  const Bytes first = {1};
  const Bytes second = {2, 2};
  ASSERT_EQ(this->reg().SetValue(key.get(), "Style", REG_TYPE_BINARY,
                                 first.data(), 1),
            kRegSuccess);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "STYLE").data, first);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "style").data, first);
  ASSERT_EQ(this->reg().SetValue(key.get(), "sTYLE", REG_TYPE_BINARY,
                                 second.data(), 2),
            kRegSuccess);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "Style").data, second);
  EXPECT_EQ(this->reg().DeleteValue(key.get(), "STYLE"), kRegSuccess);
  // Had the spellings been stored as two values, deleting STYLE could have left one of them to be
  // found here.
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "Style").result, kRegFileNotFound);
}

// Null and the empty string must be interchangeable in every call: the value is written under
// null, read under both, deleted under the empty string and then looked up under null.
TYPED_TEST_P(RegistryContract, NullAndEmptyNameTheDefaultValue) {
  HeldKey key(this->reg());
  ASSERT_EQ(key.Create(Under("k")), kRegSuccess);
  const Bytes data = {5, 6};
  ASSERT_EQ(this->reg().SetValue(key.get(), nullptr, REG_TYPE_BINARY,
                                 data.data(), 2),
            kRegSuccess);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "").data, data);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), nullptr).data, data);
  EXPECT_EQ(this->reg().DeleteValue(key.get(), ""), kRegSuccess);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), nullptr).result, kRegFileNotFound);
}

TYPED_TEST_P(RegistryContract, KeyPathsIgnoreAsciiCase) {
  SeedValue(this->reg(), Under("Mixed\\Case"), "v", REG_TYPE_BINARY, {3});
  EXPECT_EQ(ReadValue(this->reg(), Under("MIXED\\case"), "v").data, Bytes{3});
  {
    // The inner block ends this handle's lifetime before the key is deleted below, so the deletion
    // is tested without it.
    HeldKey again(this->reg());
    ASSERT_EQ(again.Create(std::string(kContractRoot) + "\\mixed\\CASE"),
              kRegSuccess);
    std::uint32_t size = 0;
    // Create succeeds for new keys too, so only finding v shows that it opened the existing key
    // instead of making a twin in another case.
    EXPECT_EQ(this->reg().QueryValue(again.get(), "v", nullptr, nullptr, &size),
              kRegSuccess);
  }
  EXPECT_EQ(this->reg().DeleteKey(Under("mIxEd\\cAsE").c_str()), kRegSuccess);
  EXPECT_EQ(OpenResult(this->reg(), Under("Mixed\\Case")), kRegFileNotFound);
  // A key with subkeys cannot be deleted, so success here also shows that nothing remains below
  // Mixed under any spelling.
  EXPECT_EQ(this->reg().DeleteKey(Under("MIXED").c_str()), kRegSuccess);
}

// A second deletion reports that the value is gone instead of passing silently, the same answer as
// for a name that was never set. The other value and the key itself must survive.
TYPED_TEST_P(RegistryContract, DeleteValueRemovesOnlyThatValue) {
  HeldKey key(this->reg());
  ASSERT_EQ(key.Create(Under("k")), kRegSuccess);
  const Bytes data = {1};
  for (const char* name : {"a", "b"}) {
    ASSERT_EQ(this->reg().SetValue(key.get(), name, REG_TYPE_BINARY, data.data(), 1),
              kRegSuccess);
  }
  EXPECT_EQ(this->reg().DeleteValue(key.get(), "a"), kRegSuccess);
  EXPECT_EQ(this->reg().DeleteValue(key.get(), "a"), kRegFileNotFound);
  EXPECT_EQ(this->reg().DeleteValue(key.get(), "never"), kRegFileNotFound);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "a").result, kRegFileNotFound);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "b").data, data);
  EXPECT_EQ(OpenResult(this->reg(), Under("k")), kRegSuccess);
}

// The refusal must leave everything as it was, so both values are read back afterwards. A tree has
// to be taken down from its leaves: once the child is gone, the same call on the parent succeeds.
TYPED_TEST_P(RegistryContract, DeleteKeyWithSubkeysIsRefused) {
  SeedValue(this->reg(), Under("parent"), "v", REG_TYPE_BINARY, {1});
  SeedValue(this->reg(), Under("parent\\child"), "v", REG_TYPE_BINARY, {2});
  EXPECT_EQ(this->reg().DeleteKey(Under("parent").c_str()), kRegAccessDenied);
  EXPECT_EQ(ReadValue(this->reg(), Under("parent"), "v").data, Bytes{1});
  EXPECT_EQ(ReadValue(this->reg(), Under("parent\\child"), "v").data, Bytes{2});
  EXPECT_EQ(this->reg().DeleteKey(Under("parent\\child").c_str()), kRegSuccess);
  EXPECT_EQ(this->reg().DeleteKey(Under("parent").c_str()), kRegSuccess);
  EXPECT_EQ(OpenResult(this->reg(), Under("parent")), kRegFileNotFound);
}

// A missing last component and a missing parent give the same answer. Deleting present twice then
// shows that a key once removed counts as missing.
TYPED_TEST_P(RegistryContract, DeleteKeyOfMissingKeyAnswersFileNotFound) {
  SeedKey(this->reg(), Under("present"));
  for (const char* path : {"missing", "present\\missing", "missing\\deeper"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(this->reg().DeleteKey(Under(path).c_str()), kRegFileNotFound);
  }
  EXPECT_EQ(this->reg().DeleteKey(Under("present").c_str()), kRegSuccess);
  EXPECT_EQ(this->reg().DeleteKey(Under("present").c_str()), kRegFileNotFound);
}

// Recreating the same path must give an empty key. An implementation that stores values by path
// and forgets to remove them would bring v and w back here.
TYPED_TEST_P(RegistryContract, DeletedKeyTakesItsValuesAlong) {
  SeedValue(this->reg(), Under("k"), "v", REG_TYPE_DWORD, {1, 2, 3, 4});
  SeedValue(this->reg(), Under("k"), "w", REG_TYPE_BINARY, {5});
  ASSERT_EQ(this->reg().DeleteKey(Under("k").c_str()), kRegSuccess);
  SeedKey(this->reg(), Under("k"));
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "v").result, kRegFileNotFound);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "w").result, kRegFileNotFound);
}

TYPED_TEST_P(RegistryContract, UnknownAndClosedHandlesAreInvalid) {
  // A plain handle is used here because the test needs the number after closing it, in order to
  // offer it to the registry again.
  RegKey closed = 0;
  ASSERT_EQ(this->reg().CreateKey(Under("k").c_str(), &closed), kRegSuccess);
  ASSERT_EQ(this->reg().CloseKey(closed), kRegSuccess);
  const Bytes data = {1};
  // A system registry may give a closed handle's number to the next object
  // the process opens (SCOPED_TRACE opens a thread handle the first time),
  // so the closed handle is tried first and nothing here opens anything.
  for (RegKey key : {closed, RegKey{0}, RegKey{0x7ffffff0}}) {
    std::uint32_t size = 0;
    EXPECT_EQ(this->reg().QueryValue(key, "v", nullptr, nullptr, &size),
              kExpectInvalidHandle) << "handle " << key;
    EXPECT_EQ(this->reg().SetValue(key, "v", REG_TYPE_BINARY, data.data(), 1),
              kExpectInvalidHandle) << "handle " << key;
    EXPECT_EQ(this->reg().DeleteValue(key, "v"), kExpectInvalidHandle)
        << "handle " << key;
    EXPECT_EQ(this->reg().CloseKey(key), kExpectInvalidHandle)
        << "handle " << key;
  }
  // The closed handle once belonged to k, so this makes sure that the rejected SetValue did not
  // reach the key after all.
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "v").result, kRegFileNotFound);
}

// Each row gives one access right and the results expected for reading, writing and deleting a
// value. Setting and deleting share a right, and a handle that may write need not be able to read.
TYPED_TEST_P(RegistryContract, AccessLimitsWhatAHandleMayDo) {
  struct Case {
    RegAccess access;
    RegResult query;
    RegResult set;
    RegResult remove;
  };
  const Case cases[] = {
      {RegAccess::kRead, kRegSuccess, kRegAccessDenied, kRegAccessDenied},
      {RegAccess::kSetValue, kRegAccessDenied, kRegSuccess, kRegSuccess},
      {RegAccess::kAllAccess, kRegSuccess, kRegSuccess, kRegSuccess},
  };
  const Bytes stored = {1, 1};
  const Bytes written = {2};
  for (const Case& c : cases) {
    SCOPED_TRACE("access " + std::to_string(static_cast<int>(c.access)));
    // Restores the value on every pass, because the rows that may delete remove it. Without this
    // the last row would query a value that no longer exists.
    SeedValue(this->reg(), Under("k"), "v", REG_TYPE_BINARY, stored);
    HeldKey key(this->reg());
    ASSERT_EQ(key.Open(Under("k"), c.access), kRegSuccess);
    std::uint8_t data[4] = {};
    std::uint32_t size = sizeof data;
    EXPECT_EQ(this->reg().QueryValue(key.get(), "v", nullptr, data, &size), c.query);
    EXPECT_EQ(this->reg().SetValue(key.get(), "v", REG_TYPE_BINARY, written.data(), 1),
              c.set);
    // Reads by path through a separate open, since the handle under test may not be allowed to
    // read. A denied write must leave the two stored bytes, a permitted one the single new byte.
    ReadBack after_set = ReadValue(this->reg(), Under("k"), "v");
    EXPECT_EQ(after_set.data, c.set == kRegSuccess ? written : stored);
    // The value exists at this point in every row, whether the write was allowed or not, so the
    // result depends on the access right alone.
    EXPECT_EQ(this->reg().DeleteValue(key.get(), "v"), c.remove);
    EXPECT_EQ(ReadValue(this->reg(), Under("k"), "v").result,
              c.remove == kRegSuccess ? kRegFileNotFound : kRegSuccess);
  }
}

// Opening the same key twice gives two handles, each with its own lifetime. Closing the first must
// not take the second along, as it would if handles were looked up by key.
TYPED_TEST_P(RegistryContract, HandlesAreDistinctAndIndependent) {
  SeedValue(this->reg(), Under("k"), "v", REG_TYPE_BINARY, {4});
  RegKey first = 0;
  RegKey second = 0;
  ASSERT_EQ(this->reg().OpenKey(Under("k").c_str(), RegAccess::kRead, &first),
            kRegSuccess);
  ASSERT_EQ(this->reg().OpenKey(Under("k").c_str(), RegAccess::kRead, &second),
            kRegSuccess);
  EXPECT_NE(first, 0u);
  EXPECT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(this->reg().CloseKey(first), kRegSuccess);
  std::uint32_t size = 0;
  EXPECT_EQ(this->reg().QueryValue(second, "v", nullptr, nullptr, &size),
            kRegSuccess);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(this->reg().CloseKey(second), kRegSuccess);
  EXPECT_EQ(this->reg().CloseKey(second), kExpectInvalidHandle);
}

// A handle belongs to the key it was opened on, not to the path. The key is deleted and made again
// under the same name, and the old handle must not reach the new one.
TYPED_TEST_P(RegistryContract, HandleToADeletedKeyAnswersKeyDeleted) {
  HeldKey stale(this->reg());
  ASSERT_EQ(stale.Create(Under("k")), kRegSuccess);
  const Bytes data = {1};
  ASSERT_EQ(this->reg().SetValue(stale.get(), "v", REG_TYPE_BINARY, data.data(), 1),
            kRegSuccess);
  ASSERT_EQ(this->reg().DeleteKey(Under("k").c_str()), kRegSuccess);
  SeedValue(this->reg(), Under("k"), "w", REG_TYPE_BINARY, {2});  // a new key

  std::uint32_t size = 0;
  // The value w exists only in the new key, so an implementation that resolves the handle's path
  // again would find it and answer success.
  EXPECT_EQ(this->reg().QueryValue(stale.get(), "w", nullptr, nullptr, &size),
            kExpectKeyDeleted);
  EXPECT_EQ(this->reg().SetValue(stale.get(), "v", REG_TYPE_BINARY, data.data(), 1),
            kExpectKeyDeleted);
  EXPECT_EQ(this->reg().DeleteValue(stale.get(), "w"), kExpectKeyDeleted);
  // The handle stays open after its key is gone and still has to be closed, which succeeds as
  // usual.
  EXPECT_EQ(stale.Close(), kRegSuccess);
  // Neither rejected call may have touched the new key: v was not written into it and w was not
  // deleted from it.
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "v").result, kRegFileNotFound);
  EXPECT_EQ(ReadValue(this->reg(), Under("k"), "w").data, Bytes{2});
}

// GoogleTest compares this list with the tests defined above, so a new or renamed TYPED_TEST_P has
// to be entered here too. Environments are attached where the suite is instantiated.
REGISTER_TYPED_TEST_SUITE_P(RegistryContract,
                            CreateKeyMakesMissingParentsWithoutValues,
                            CreateKeyOpensAnExistingKeyWithItsValues,
                            OpenKeyOfMissingKeyAnswersFileNotFound,
                            ValuesKeepTheirTypeAndBytes,
                            LargerBufferGetsTheDataAndItsSize,
                            ShortBufferAnswersMoreDataAndLeavesItAlone,
                            NullDataAsksForTheSize,
                            MissingValueAnswersFileNotFound,
                            SetValueReplacesTypeAndData,
                            ValueNamesIgnoreAsciiCase,
                            NullAndEmptyNameTheDefaultValue,
                            KeyPathsIgnoreAsciiCase,
                            DeleteValueRemovesOnlyThatValue,
                            DeleteKeyWithSubkeysIsRefused,
                            DeleteKeyOfMissingKeyAnswersFileNotFound,
                            DeletedKeyTakesItsValuesAlong,
                            UnknownAndClosedHandlesAreInvalid,
                            AccessLimitsWhatAHandleMayDo,
                            HandlesAreDistinctAndIndependent,
                            HandleToADeletedKeyAnswersKeyDeleted);

// Paths and names as bytes of code page 932: a double-byte character is one
// character, its trail byte neither a letter to fold nor a separator.
template <typename Env>
class RegistryCodePage932 : public ::testing::Test {
 protected:
  Registry& reg() { return env_.registry(); }
  Env env_;
};

TYPED_TEST_SUITE_P(RegistryCodePage932);

// Pairs a byte-wise fold would confuse: trail bytes 0x43/0x63 ('C'/'c'),
// 0x56/0x76 ('V'/'v'), and the Latin-1 letters 0xC1/0xE1.
struct Confusable {
  // Two different names that become equal when bit 0x20 is set in each byte that looks like a
  // letter: 0x43 becomes 0x63, and 0xC1 becomes 0xE1.
  const char* a;
  const char* b;
};
// The byte values in the remarks hold when the compiler encodes these literals in code page 932.
// The names written as escapes have fixed bytes in any case.
inline const Confusable kConfusables[] = {
    {"ライム", "ラツム"},            // 83 43 / 83 63
    {"シ", "\x83\x76"},             // 83 56 / 83 76
    {"\xC1\xC2", "\xE1\xE2"},       // half-width ﾁﾂ / one kanji
};

// The order matters: b must be missing while only a exists, and writing b afterwards must leave
// a's value at 1. If the names were folded together, the first check would find a and the second
// write would replace its data.
TYPED_TEST_P(RegistryCodePage932, TrailBytesAndHighBytesAreNotFoldedInKeys) {
  for (const Confusable& pair : kConfusables) {
    SCOPED_TRACE(Escaped(pair.a));
    SeedValue(this->reg(), Under(pair.a), "v", REG_TYPE_BINARY, {1});
    EXPECT_EQ(OpenResult(this->reg(), Under(pair.b)), kRegFileNotFound);
    SeedValue(this->reg(), Under(pair.b), "v", REG_TYPE_BINARY, {2});
    EXPECT_EQ(ReadValue(this->reg(), Under(pair.a), "v").data, Bytes{1});
    EXPECT_EQ(ReadValue(this->reg(), Under(pair.b), "v").data, Bytes{2});
  }
}

// The same check for value names, with all pairs stored in one key, so the names are told apart by
// the value lookup alone and not by the path.
TYPED_TEST_P(RegistryCodePage932, TrailBytesAndHighBytesAreNotFoldedInNames) {
  HeldKey key(this->reg());
  ASSERT_EQ(key.Create(Under("k")), kRegSuccess);
  for (const Confusable& pair : kConfusables) {
    SCOPED_TRACE(Escaped(pair.a));
    const Bytes one = {1};
    const Bytes two = {2};
    ASSERT_EQ(this->reg().SetValue(key.get(), pair.a, REG_TYPE_BINARY, one.data(), 1),
              kRegSuccess);
    EXPECT_EQ(ReadValue(this->reg(), Under("k"), pair.b).result, kRegFileNotFound);
    ASSERT_EQ(this->reg().SetValue(key.get(), pair.b, REG_TYPE_BINARY, two.data(), 1),
              kRegSuccess);
    EXPECT_EQ(ReadValue(this->reg(), Under("k"), pair.a).data, one);
    EXPECT_EQ(ReadValue(this->reg(), Under("k"), pair.b).data, two);
  }
}

TYPED_TEST_P(RegistryCodePage932, TrailByteBackslashDoesNotSplitAPath) {
  // "ソフト" begins 83 5C: one component, not "\x83" and "フト".
  SeedValue(this->reg(), Under("ソフト"), "v", REG_TYPE_BINARY, {1});
  // Splitting at the byte 5C would have created a parent key named by the single byte 83, and this
  // open would succeed.
  EXPECT_EQ(OpenResult(this->reg(), Under("\x83")), kRegFileNotFound);
  EXPECT_EQ(ReadValue(this->reg(), Under("ソフト"), "v").data, Bytes{1});
  // This and the deletion of the root after it work only on keys without subkeys. The test
  // therefore fails if the environment left anything else under the root from earlier.
  EXPECT_EQ(this->reg().DeleteKey(Under("ソフト").c_str()), kRegSuccess);
  // Nothing else was made under the root, so it goes too.
  EXPECT_EQ(this->reg().DeleteKey(kContractRoot), kRegSuccess);
}

REGISTER_TYPED_TEST_SUITE_P(RegistryCodePage932,
                            TrailBytesAndHighBytesAreNotFoldedInKeys,
                            TrailBytesAndHighBytesAreNotFoldedInNames,
                            TrailByteBackslashDoesNotSplitAPath);

}  // namespace limesifter::testing
