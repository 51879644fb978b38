// The native conversions between UTF-8 and code page 932 (glibc iconv). A
// text reaches the plug-in only when its code-page-932 form turns back into
// the same text: iconv gives some characters the code of a look-alike, and
// the way back is the look-alike's, so a name would come back naming
// another file.
#include "core/text/cp932.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace limesifter::posix {
namespace {

// Sources are UTF-8 here (the test is built without the code-page flag).
struct LookAlike {
  const char* name;
  std::string refused;  // iconv maps it to `cp932`...
  std::string kept;     // ...which converts back to this one
  std::string cp932;
};

void PrintTo(const LookAlike& c, std::ostream* out) { *out << c.name; }

const LookAlike kLookAlikes[] = {
    {"WaveDash", "\u301C", "\uFF5E", "\x81\x60"},
    {"MinusSign", "\u2212", "\uFF0D", "\x81\x7C"},
    {"EmDash", "\u2014", "\u2015", "\x81\x5C"},
    {"DoubleVerticalLine", "\u2016", "\u2225", "\x81\x61"},
    {"NotSign", "\u00AC", "\uFFE2", "\x81\xCA"},
    {"CentSign", "\u00A2", "\uFFE0", "\x81\x91"},
    {"PoundSign", "\u00A3", "\uFFE1", "\x81\x92"},
    // Into the single bytes of ASCII: a backslash and a tilde.
    {"YenSign", "\u00A5", "\\", "\x5C"},
    {"Overline", "\u203E", "~", "\x7E"},
};

class Cp932LookAlikeTest : public ::testing::TestWithParam<LookAlike> {};

TEST_P(Cp932LookAlikeTest, OnlyTheCharacterThatComesBackConverts) {
  const LookAlike& c = GetParam();
  EXPECT_EQ(Utf8ToCp932(c.refused), std::nullopt);
  EXPECT_EQ(Utf8ToCp932("a" + c.refused + "b.xdw"), std::nullopt);
  EXPECT_EQ(Utf8ToCp932(c.kept), c.cp932);
  EXPECT_EQ(Utf8ToCp932("a" + c.kept + "b.xdw"), "a" + c.cp932 + "b.xdw");
  EXPECT_EQ(Cp932ToUtf8(c.cp932), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Pairs, Cp932LookAlikeTest,
                         ::testing::ValuesIn(kLookAlikes),
                         [](const auto& info) { return info.param.name; });

struct Conversion {
  const char* name;
  std::string utf8;
  std::optional<std::string> cp932;  // nullopt: refused
};

void PrintTo(const Conversion& c, std::ostream* out) { *out << c.name; }

class Utf8ToCp932Test : public ::testing::TestWithParam<Conversion> {};

TEST_P(Utf8ToCp932Test, ConvertsOrRefuses) {
  const Conversion& c = GetParam();
  EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932);
  if (c.cp932) {
    EXPECT_EQ(Cp932ToUtf8(*c.cp932), c.utf8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf8ToCp932Test,
    ::testing::Values(
        Conversion{"Empty", "", std::string()},
        Conversion{"Ascii", "docs/a.xdw", std::string("docs/a.xdw")},
        Conversion{"Kanji", "報告書-抽出.xdw",
                   std::string("\x95\xF1\x8D\x90\x8F\x91-\x92\x8A\x8F\x6F.xdw")},
        Conversion{"HalfWidthKatakana", "\uFF71", std::string("\xB1")},
        // No form at all.
        Conversion{"Emoji", "a\U0001F600.xdw", std::nullopt},
        Conversion{"Hangul", "\uD55C", std::nullopt},
        // iconv drops a tag character: the name would lose a letter.
        Conversion{"TagCharacter", "a\U000E0041b", std::nullopt},
        Conversion{"NotUtf8", "a\xFF" "b", std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace limesifter::posix
