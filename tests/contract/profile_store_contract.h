// The profile store (MyData) over a Registry: a typed suite to instantiate
// once per implementation with an environment type (see
// registry_test_support.h). Where the environment counts open keys, every
// test ends with none left open. Command names with double-byte characters
// are code page 932, as the plug-in's literals are.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "profile/my_data.h"
#include "core/ports/registry.h"
#include "tests/contract/registry_test_support.h"

namespace limesifter::testing {

// Tests MyData from both sides of the registry: values are seeded directly and read with
// ReadStyle, or written with WriteStyle and read back as raw type and bytes, so a mistake made
// alike in reading and writing still shows. The MyData objects of a test share the one registry of
// the environment, while style belongs to each object. Env has to offer registry() and OpenKeys().
// The path here is spelled out in full and does not come from ProfileKeyPath, which is itself
// under test.
inline constexpr char kPluginKey[] =
    "Software\\FujiXerox\\MPM3\\MPWS\\PLUGGEDIN\\LimeSifter";
// Put into style before a read to show what the read changed. Its four bytes all differ, so a
// partial overwrite is visible: reading the single byte 01 gives 0xA1B2C301.
inline constexpr std::uint32_t kUntouched = 0xA1B2C3D4;

// What reading the profile of `name` into `data` found.
inline ProfileRead ReadFound(MyData& data, const std::string& name) {
  // Starts as kRead, the answer that the tests of a missing profile reject, so a ReadStyle that
  // left it unset would not pass them.
  ProfileRead found = ProfileRead::kRead;
  data.ReadStyle(name, &found);
  return found;
}

template <typename Env>
class ProfileStoreOverRegistry : public ::testing::Test {
 protected:
  // Runs after each test body, also when an ASSERT has ended it early. An environment that cannot
  // count its open keys returns nullopt and skips the check.
  void TearDown() override {
    if (std::optional<std::size_t> open = env_.OpenKeys()) {
      EXPECT_EQ(*open, 0u) << "keys left open";
    }
  }
  Registry& reg() { return env_.registry(); }
  std::string CommandKey(const std::string& name) {
    return std::string(kPluginKey) + "\\" + name;
  }
  Env env_;
};

TYPED_TEST_SUITE_P(ProfileStoreOverRegistry);

// The other tests seed and inspect through CommandKey, so they look at the store's own keys only
// as long as ProfileKeyPath builds this same path.
TYPED_TEST_P(ProfileStoreOverRegistry, ProfilesLiveUnderThePluginsKey) {
  EXPECT_EQ(ProfileKeyPath("cmd"), std::string(kPluginKey) + "\\cmd");
}

TYPED_TEST_P(ProfileStoreOverRegistry, ReadStyleWithoutAProfileKeepsStyle) {
  // No plug-in key at all, then the plug-in key without this command's key,
  // then the command's key without a "style" value.
  // Each is no profile, not a failure of the store.
  MyData data(this->reg());
  data.style = kUntouched;
  EXPECT_FALSE(data.ReadStyle("cmd"));
  EXPECT_EQ(ReadFound(data, "cmd"), ProfileRead::kNoProfile);
  EXPECT_EQ(data.style, kUntouched);

  // Seeding another command's key brings the plug-in's key into being as its parent, which is the
  // second of the three cases.
  SeedValue(this->reg(), this->CommandKey("other"), "style", REG_TYPE_DWORD,
            {1, 2, 3, 4});
  EXPECT_FALSE(data.ReadStyle("cmd"));
  EXPECT_EQ(ReadFound(data, "cmd"), ProfileRead::kNoProfile);
  EXPECT_EQ(data.style, kUntouched);

  // The name is "style" with one letter more, so a lookup that compared only the beginning would
  // wrongly find it.
  SeedValue(this->reg(), this->CommandKey("cmd"), "styles", REG_TYPE_DWORD,
            {1, 2, 3, 4});
  EXPECT_FALSE(data.ReadStyle("cmd"));
  EXPECT_EQ(ReadFound(data, "cmd"), ProfileRead::kNoProfile);
  EXPECT_EQ(data.style, kUntouched);
}

TYPED_TEST_P(ProfileStoreOverRegistry, ReadStyleTakesUpToFourBytesOfAnyType) {
  struct Case {
    std::uint32_t type;
    Bytes stored;
    bool read;
    std::uint32_t style;
  };
  // The stored bytes replace the low end of style and the rest stays: 01 02 over 0xA1B2C3D4 gives
  // 0xA1B20201. The type plays no part. Beyond four bytes the read is refused as a whole, and not
  // even the first four bytes reach style.
  const Case cases[] = {
      {REG_TYPE_BINARY, {0x01}, true, 0xA1B2C301},
      {0, {0x01, 0x02}, true, 0xA1B20201},
      {11, {0x01, 0x02, 0x03}, true, 0xA1030201},
      {REG_TYPE_BINARY, {0x01, 0x02, 0x03, 0x04}, true, 0x04030201},
      {REG_TYPE_DWORD, {0xEF, 0xCD, 0xAB, 0x89}, true, 0x89ABCDEF},
      {REG_TYPE_BINARY, {}, true, kUntouched},  // empty: read, nothing changes
      {REG_TYPE_DWORD, {1, 2, 3, 4, 5}, false, kUntouched},
      {11, {1, 2, 3, 4, 5, 6, 7, 8}, false, kUntouched},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.type) + ", " +
                 std::to_string(c.stored.size()) + " bytes");
    // All rows use the same registry, so each one overwrites the type and data left by the row
    // before.
    SeedValue(this->reg(), this->CommandKey("cmd"), "style", c.type, c.stored);
    MyData data(this->reg());
    data.style = kUntouched;
    EXPECT_EQ(data.ReadStyle("cmd"), c.read);
    EXPECT_EQ(data.style, c.style);
    // Too long a value is no profile, not a failure of the store.
    EXPECT_EQ(ReadFound(data, "cmd"),
              c.read ? ProfileRead::kRead : ProfileRead::kNoProfile);
  }
}

// Starts from an empty registry, so WriteStyle has to create the plug-in's key as well as the
// command's. The value has its top bit set and four different bytes, which would expose a lost
// high half or a wrong byte order. The second object has never held the value, so it must come
// from the registry.
TYPED_TEST_P(ProfileStoreOverRegistry, WriteStyleCreatesTheKeysAndKeepsAll32Bits) {
  MyData writer(this->reg());
  writer.style = 0x89ABCDEF;
  ASSERT_TRUE(writer.WriteStyle("cmd"));
  EXPECT_EQ(OpenResult(this->reg(), kPluginKey), kRegSuccess);
  ReadBack stored = ReadValue(this->reg(), this->CommandKey("cmd"), "style");
  EXPECT_EQ(stored.result, kRegSuccess);
  EXPECT_EQ(stored.type, REG_TYPE_DWORD);
  EXPECT_EQ(stored.data, (Bytes{0xEF, 0xCD, 0xAB, 0x89}));

  MyData reader(this->reg());
  EXPECT_TRUE(reader.ReadStyle("cmd"));
  EXPECT_EQ(reader.style, 0x89ABCDEFu);
}

// The old value is longer than the new one. If any of its eight bytes stayed behind the new four,
// ReadStyle would refuse the result as too long.
TYPED_TEST_P(ProfileStoreOverRegistry, WriteStyleReplacesAValueOfAnotherType) {
  SeedValue(this->reg(), this->CommandKey("cmd"), "style", REG_TYPE_BINARY,
            {9, 9, 9, 9, 9, 9, 9, 9});
  MyData data(this->reg());
  data.style = 0x12345678;
  ASSERT_TRUE(data.WriteStyle("cmd"));
  ReadBack stored = ReadValue(this->reg(), this->CommandKey("cmd"), "style");
  EXPECT_EQ(stored.type, REG_TYPE_DWORD);
  EXPECT_EQ(stored.data, (Bytes{0x78, 0x56, 0x34, 0x12}));
}

TYPED_TEST_P(ProfileStoreOverRegistry, DeleteProfileWithoutAKeyChangesNothing) {
  MyData data(this->reg());
  data.DeleteProfile("cmd");
  // Deleting must open the key and not create it: a deletion that finds nothing leaves no plug-in
  // key behind.
  EXPECT_EQ(OpenResult(this->reg(), kPluginKey), kRegFileNotFound);

  SeedValue(this->reg(), this->CommandKey("other"), "style", REG_TYPE_DWORD,
            {1, 2, 3, 4});
  data.DeleteProfile("cmd");
  EXPECT_EQ(OpenResult(this->reg(), this->CommandKey("cmd")), kRegFileNotFound);
  EXPECT_EQ(ReadValue(this->reg(), this->CommandKey("other"), "style").data,
            (Bytes{1, 2, 3, 4}));
}

TYPED_TEST_P(ProfileStoreOverRegistry, DeleteProfileRemovesKeyAndValueOnly) {
  SeedValue(this->reg(), this->CommandKey("cmd"), "style", REG_TYPE_DWORD,
            {1, 2, 3, 4});
  MyData data(this->reg());
  data.DeleteProfile("cmd");
  EXPECT_EQ(OpenResult(this->reg(), this->CommandKey("cmd")), kRegFileNotFound);
  data.style = kUntouched;
  EXPECT_FALSE(data.ReadStyle("cmd"));
  EXPECT_EQ(data.style, kUntouched);
  // The plug-in's key stays, now empty: it deletes, having no subkeys.
  EXPECT_EQ(OpenResult(this->reg(), kPluginKey), kRegSuccess);
  EXPECT_EQ(this->reg().DeleteKey(kPluginKey), kRegSuccess);
}

// The registry refuses to delete a key that has subkeys, so the command's key and its child stay.
// The value is removed by a call of its own and goes anyway, which is enough for a later read to
// find no profile.
TYPED_TEST_P(ProfileStoreOverRegistry, DeleteProfileOfAKeyWithSubkeysKeepsTheKey) {
  SeedValue(this->reg(), this->CommandKey("cmd"), "style", REG_TYPE_DWORD,
            {1, 2, 3, 4});
  SeedKey(this->reg(), this->CommandKey("cmd") + "\\child");
  MyData data(this->reg());
  data.DeleteProfile("cmd");
  EXPECT_EQ(ReadValue(this->reg(), this->CommandKey("cmd"), "style").result,
            kRegFileNotFound);
  EXPECT_EQ(OpenResult(this->reg(), this->CommandKey("cmd") + "\\child"),
            kRegSuccess);
}

TYPED_TEST_P(ProfileStoreOverRegistry, CommandNamesAreKeptByteForByte) {
  const std::vector<std::string> names = {
      "ライムシフター",               // the display name, code page 932
      "ラツムシフター",               // differs from it in one trail byte
      "\x80\xA0\xFD\xFE\xFF",        // bytes that begin no character
      "\xB1\xB2\xB3",                // half-width katakana
      "name \x81",                   // a lead byte at the end
      "\xC1\xC2",
      "\xE1\xE2",                    // what a Latin-1 fold would make of it
      "with space and.dots",
  };
  for (std::size_t i = 0; i < names.size(); ++i) {
    MyData data(this->reg());
    // Each name gets its own number repeated in all four bytes, so the third has 0x03030303.
    // Everything is written before anything is read: if two names fell on the same key, the
    // earlier one would come back with the later one's number.
    data.style = 0x01010101u * static_cast<std::uint32_t>(i + 1);
    ASSERT_TRUE(data.WriteStyle(names[i])) << Escaped(names[i]);
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(Escaped(names[i]));
    EXPECT_EQ(OpenResult(this->reg(), this->CommandKey(names[i])), kRegSuccess);
    MyData data(this->reg());
    EXPECT_TRUE(data.ReadStyle(names[i]));
    EXPECT_EQ(data.style, 0x01010101u * static_cast<std::uint32_t>(i + 1));
  }
  // Each deletes on its own.
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(Escaped(names[i]));
    MyData data(this->reg());
    data.DeleteProfile(names[i]);
    EXPECT_EQ(OpenResult(this->reg(), this->CommandKey(names[i])), kRegFileNotFound);
    // Only the names after i are tried, as those before it are already deleted. A deletion that
    // hit a second key would show here.
    for (std::size_t j = i + 1; j < names.size(); ++j) {
      EXPECT_TRUE(MyData(this->reg()).ReadStyle(names[j])) << Escaped(names[j]);
    }
  }
}

// Key names ignore case for ASCII letters, so the second spelling finds the first one's key. Bytes
// above 0x7F are not folded this way: in the test before, C1 C2 and E1 E2 remain two profiles.
TYPED_TEST_P(ProfileStoreOverRegistry, CommandNamesDifferingInAsciiCaseShareAProfile) {
  MyData writer(this->reg());
  writer.style = 0x00C0FFEE;
  ASSERT_TRUE(writer.WriteStyle("Extract Pages"));
  MyData reader(this->reg());
  EXPECT_TRUE(reader.ReadStyle("EXTRACT pages"));
  EXPECT_EQ(reader.style, 0x00C0FFEEu);
}

// googletest compares this list with the tests defined above, so a new TYPED_TEST_P has to be
// entered here too before the suite can be instantiated.
REGISTER_TYPED_TEST_SUITE_P(ProfileStoreOverRegistry, ProfilesLiveUnderThePluginsKey,
                            ReadStyleWithoutAProfileKeepsStyle,
                            ReadStyleTakesUpToFourBytesOfAnyType,
                            WriteStyleCreatesTheKeysAndKeepsAll32Bits,
                            WriteStyleReplacesAValueOfAnotherType,
                            DeleteProfileWithoutAKeyChangesNothing,
                            DeleteProfileRemovesKeyAndValueOnly,
                            DeleteProfileOfAKeyWithSubkeysKeepsTheKey,
                            CommandNamesAreKeptByteForByte,
                            CommandNamesDifferingInAsciiCaseShareAProfile);

}  // namespace limesifter::testing
