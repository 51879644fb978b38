// The options dialog on a terminal: dialog units to cells, static text
// wrapping, the template's layout, and what keys and clicks mean.
#include <curses.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "platform/posix/terminal_dialog.h"
#include "core/ports/options_dialog_backend.h"

namespace limesifter::posix {
namespace {

// wcwidth knows full-width characters only in a locale that has them.
class TerminalLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  }
};

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, c < 0x80 ? "%c" : "<%04X>",
                  static_cast<unsigned>(c));
    out += buffer;
  }
  return out;
}

std::string Join(const std::vector<std::wstring>& lines) {
  std::string out;
  for (const std::wstring& line : lines) out += "|" + Narrow(line);
  return out + "|";
}

TEST_F(TerminalLayoutTest, DialogUnitsToCells) {
  struct Case {
    int x, y, width, height;
    CellRect cells;
  };
  const Case cases[] = {
      {0, 0, 4, 8, {0, 0, 1, 1}},
      {130, 94, 50, 14, {33, 12, 12, 2}},  // edges at 32.5/45 and 11.75/13.5
      {7, 7, 158, 10, {2, 1, 39, 1}},
      {43, 55, 89, 10, {11, 7, 22, 1}},
      {1, 1, 1, 1, {0, 0, 1, 1}},  // smaller than a cell: still one
      {5, 3, 2, 2, {1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellsOf(c.x, c.y, c.width, c.height), c.cells)
        << c.x << "," << c.y << " " << c.width << "x" << c.height;
  }
}

TEST_F(TerminalLayoutTest, WidthOfTexts) {
  EXPECT_EQ(TextWidth(L"OK"), 2);
  EXPECT_EQ(TextWidth(L"目印の付箋"), 10);
  EXPECT_EQ(TextWidth(L"プラグイン オプション"), 21);
  EXPECT_EQ(TextWidth(L""), 0);
}

TEST_F(TerminalLayoutTest, WrapsAsALeftAlignedStatic) {
  struct Case {
    const wchar_t* text;
    int width;
    std::vector<std::wstring> lines;
  };
  const Case cases[] = {
      {L"あいうえお", 10, {L"あいうえお"}},
      {L"あいうえお", 4, {L"あい", L"うえ", L"お"}},
      // A full-width character is not cut: the odd cell stays empty.
      {L"あいうえお", 5, {L"あい", L"うえ", L"お"}},
      {L"ab cd ef", 5, {L"ab cd", L"ef"}},
      // Spaces at a break vanish, also where they hang past the edge.
      {L"ab  cd", 2, {L"ab", L"cd"}},
      {L"ab  cd", 3, {L"ab", L"cd"}},
      {L"abcdefgh", 3, {L"abc", L"def", L"gh"}},
      {L"abc defghij", 5, {L"abc", L"defgh", L"ij"}},
      // Between Latin and full-width text a line may break.
      {L"あabc", 4, {L"あ", L"abc"}},
      // No line starts with closing punctuation or small kana ...
      {L"あいう。", 6, {L"あい", L"う。"}},
      {L"アイー", 4, {L"ア", L"イー"}},
      {L"あちょ", 4, {L"あ", L"ちょ"}},
      // ... and none ends with an opening bracket.
      {L"あい「う」", 6, {L"あい", L"「う」"}},
      // Where kinsoku leaves no break, the line breaks where it is full.
      {L"。。。。", 4, {L"。。", L"。。"}},
      {L"あい", 1, {L"あ", L"い"}},
      {L"", 10, {}},
      {L"LimeSifter 1.2.1  Copyright (C) 2026 LimeSifter developers", 42,
       {L"LimeSifter 1.2.1  Copyright (C) 2026", L"LimeSifter developers"}},
      {L"ライム色の付箋の付いたページを抜出します。", 39,
       {L"ライム色の付箋の付いたページを抜出しま", L"す。"}},
      {L"標準プラグインの「検索してマーク」と組み合わせて使うと便利でしょう。",
       39,
       {L"標準プラグインの「検索してマーク」と組", L"み合わせて使うと便利でしょう。"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Join(WrapText(c.text, c.width)), Join(c.lines))
        << Narrow(c.text) << " in " << c.width;
  }
}

TEST_F(TerminalLayoutTest, TheOptionsTemplateOnATerminal) {
  const TerminalLayout layout = LayOutDialog(OptionsDialogTemplate());
  struct Expected {
    CellRect rect;
    std::vector<std::wstring> lines;
  };
  // The first description wraps into one more row: what is below it moves
  // down, the group box with it.
  const Expected expected[] = {
      {{33, 13, 12, 2}, {L"OK"}},
      {{11, 8, 26, 1}, {L"目印の付箋は抜出さない"}},  // runs on inside the box
      {{2, 1, 39, 2}, {L"ライム色の付箋の付いたページを抜出しま", L"す。"}},
      {{2, 11, 42, 1}, {L"Copyright (C) 2026 LimeSifter developers"}},
      {{2, 3, 39, 3},
       {L"標準プラグインの「検索してマーク」と組", L"み合わせて使うと便利でしょう。"}},
      {{2, 6, 43, 4}, {L"プラグイン オプション"}},
  };
  EXPECT_EQ(Narrow(layout.caption), "LimeSifter ver. 1.2.1");
  EXPECT_EQ(layout.width, 47);
  EXPECT_EQ(layout.height, 15);
  ASSERT_EQ(layout.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    const LaidOutControl& c = layout.controls[i];
    EXPECT_EQ(c.rect, expected[i].rect) << "control " << i << " at "
                                        << c.rect.left << "," << c.rect.top
                                        << " " << c.rect.width << "x"
                                        << c.rect.height;
    EXPECT_EQ(Join(c.lines), Join(expected[i].lines)) << "control " << i;
  }
}

// A template of its own for the rules the options template does not reach.
TEST_F(TerminalLayoutTest, RoomForTextsInOtherTemplates) {
  const DialogControl controls[] = {
      // A label with a control to its right runs on only up to it.
      {ControlKind::kAutoCheckBox, 10, "abcdefghijkl", 4, 8, 24, 8},
      {ControlKind::kDefPushButton, 1, "OK", 48, 8, 20, 8},
      // Outside any group box a label may reach the dialog's last column.
      {ControlKind::kAutoCheckBox, 11, "abcdefghijklmnopqrstuvwxyz", 4, 24, 16,
       8},
      // A static below another that grows moves down; one beside it does not.
      {ControlKind::kLeftText, -1, "aaaa bbbb", 4, 40, 16, 8},
      {ControlKind::kLeftText, -1, "side", 40, 40, 16, 8},
      {ControlKind::kLeftText, -1, "low", 4, 48, 16, 8},
  };
  const DialogTemplate dialog = {"t", 9, "f", 80, 64, controls,
                                 std::size(controls)};
  const TerminalLayout layout = LayOutDialog(dialog);
  const CellRect expected[] = {
      {1, 1, 11, 1},  // stops at the button's column 12
      {12, 1, 5, 1},
      {1, 3, 18, 1},  // the last column (19) stays free
      {1, 5, 4, 2},
      {10, 5, 4, 1},
      {1, 7, 4, 1},
  };
  ASSERT_EQ(layout.controls.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(layout.controls[i].rect, expected[i])
        << "control " << i << " at " << layout.controls[i].rect.left << ","
        << layout.controls[i].rect.top << " " << layout.controls[i].rect.width
        << "x" << layout.controls[i].rect.height;
  }
  EXPECT_EQ(layout.height, 9);
}

TEST_F(TerminalLayoutTest, KeysToInputs) {
  struct Case {
    int key;
    std::optional<DialogInput> input;
  };
  const Case cases[] = {
      {'\t', DialogInput::kTab},       {KEY_BTAB, DialogInput::kShiftTab},
      {' ', DialogInput::kSpace},      {'\r', DialogInput::kEnter},
      {'\n', DialogInput::kEnter},     {KEY_ENTER, DialogInput::kEnter},
      {27, DialogInput::kEscape},      {3, DialogInput::kEscape},
      {'a', std::nullopt},             {KEY_DOWN, std::nullopt},
      {KEY_RESIZE, std::nullopt},      {'x', std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputForKey(c.key), c.input) << "key " << c.key;
  }
}

TEST_F(TerminalLayoutTest, ClicksToInputs) {
  const TerminalLayout layout = LayOutDialog(OptionsDialogTemplate());
  struct Case {
    int col, row;
    std::optional<DialogInput> input;
  };
  const Case cases[] = {
      {33, 13, DialogInput::kClickOk},   {44, 14, DialogInput::kClickOk},
      {45, 13, std::nullopt},            {32, 13, std::nullopt},
      {33, 15, std::nullopt},            {33, 12, std::nullopt},
      {11, 8, DialogInput::kClickBox},   {36, 8, DialogInput::kClickBox},
      {37, 8, std::nullopt},             {11, 7, std::nullopt},
      {44, -1, DialogInput::kClose},     {46, -1, DialogInput::kClose},
      {43, -1, std::nullopt},            {5, -1, std::nullopt},
      {5, 1, std::nullopt},  // a static takes no click
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InputForClick(layout, c.col, c.row), c.input)
        << c.col << "," << c.row;
  }
}

}  // namespace
}  // namespace limesifter::posix
