// The options template the core describes (and the terminal draws) is the
// one the resource script gives the Windows build.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "core/text/cp932.h"
#include "profile/options_dialog.h"
#include "tests/support/posix_whole_file.h"

namespace limesifter {
namespace {

// The id is kept as the script spells it, a symbol such as IDOK or a number such as -1; IdName
// turns the core's numeric ids into the same spelling.
struct RcControl {
  std::string keyword, text, id;
  int x, y, width, height;
};

// The zeros and empty strings stand for whatever was not found, so a missing block, caption or
// font shows up as a failed comparison in the test.
struct RcDialog {
  int width = 0, height = 0, point_size = 0;
  std::string caption, font;
  std::vector<RcControl> controls;
};

// The IDD_OPTIONS block of the resource script (UTF-8).
RcDialog ReadOptionsDialog(const std::string& path) {
  // A script that cannot be read becomes an empty one: the head is then not found and the blank
  // dialog goes back.
  const std::string script =
      testing::ReadWholeFile(path).value_or(std::string());
  RcDialog dialog;
  std::smatch m;
  // The first two numbers, the position, are matched but not captured; groups 1 and 2 are width
  // and height.
  std::regex head(R"(IDD_OPTIONS\s+DIALOG\s+\d+\s*,\s*\d+\s*,\s*(\d+)\s*,\s*(\d+))");
  if (!std::regex_search(script, m, head)) return dialog;
  dialog.width = std::stoi(m[1]);
  dialog.height = std::stoi(m[2]);
  const std::string rest = m.suffix();
  const std::size_t begin = rest.find("\nBEGIN");
  const std::size_t end = rest.find("\nEND", begin);
  const std::string header = rest.substr(0, begin);
  const std::string body = rest.substr(begin, end - begin);
  // The rx delimiter is needed because the pattern itself contains )", which would end a plain raw
  // string. Only the header is searched, so no control's text can pass for the caption.
  if (std::regex_search(header, m, std::regex(R"rx(CAPTION\s+"([^"]*)")rx"))) {
    dialog.caption = m[1];
  }
  if (std::regex_search(header, m,
                        std::regex(R"rx(FONT\s+(\d+)\s*,\s*"([^"]*)")rx"))) {
    dialog.point_size = std::stoi(m[1]);
    dialog.font = m[2];
  }
  // One control reads as keyword "text", id, x, y, width, height; a style after the height is
  // ignored. LTEXT "a", -1, 7, 8, 158, 10 gives id -1 and height 10.
  std::regex control(
      R"rx((\w+)\s+"([^"]*)"\s*,\s*([\w-]+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+)\s*,\s*(\d+))rx");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), control);
       it != std::sregex_iterator(); ++it) {
    const std::smatch& c = *it;
    dialog.controls.push_back({c[1], c[2], c[3], std::stoi(c[4]),
                               std::stoi(c[5]), std::stoi(c[6]),
                               std::stoi(c[7])});
  }
  return dialog;
}

std::string Keyword(ControlKind kind) {
  switch (kind) {
    case ControlKind::kDefPushButton: return "DEFPUSHBUTTON";
    case ControlKind::kAutoCheckBox: return "AUTOCHECKBOX";
    case ControlKind::kLeftText: return "LTEXT";
    case ControlKind::kGroupBox: return "GROUPBOX";
  }
  // No keyword read from the script can equal this, since \w+ does not match a question mark.
  return "?";
}

std::string IdName(std::int32_t id, ControlKind kind) {
  if (kind == ControlKind::kDefPushButton && id == kOkButtonId) return "IDOK";
  if (id == kOmitMarkersId) return "IDC_OMIT_MARKERS";
  return std::to_string(id);
}

std::string Utf8(const char* cp932) {
  return posix::Cp932ToUtf8(cp932).value_or("<not CP932>");
}

TEST(DialogTemplateTest, MatchesTheResourceScript) {
  const RcDialog rc =
      ReadOptionsDialog(std::string(LIMESIFTER_SOURCE_DIR) + "/resources/LimeSifter.rc");
  const DialogTemplate& core = OptionsDialogTemplate();
  EXPECT_EQ(rc.width, core.width);
  EXPECT_EQ(rc.height, core.height);
  EXPECT_EQ(rc.caption, Utf8(core.caption));
  EXPECT_EQ(rc.point_size, core.pointSize);
  EXPECT_EQ(rc.font, Utf8(core.font));
  // Stops the test on a mismatch, as the loop indexes both lists by the core's count.
  ASSERT_EQ(rc.controls.size(), core.controlCount);
  for (std::size_t i = 0; i < core.controlCount; ++i) {
    const DialogControl& c = core.controls[i];
    const RcControl& r = rc.controls[i];
    EXPECT_EQ(r.keyword, Keyword(c.kind)) << "control " << i;
    EXPECT_EQ(r.id, IdName(c.id, c.kind)) << "control " << i;
    EXPECT_EQ(r.text, Utf8(c.text)) << "control " << i;
    EXPECT_EQ(r.x, c.x) << "control " << i;
    EXPECT_EQ(r.y, c.y) << "control " << i;
    EXPECT_EQ(r.width, c.width) << "control " << i;
    EXPECT_EQ(r.height, c.height) << "control " << i;
  }
}

TEST(DialogTemplateTest, TabOrderStartsWithTheDefaultButton) {
  const DialogTemplate& core = OptionsDialogTemplate();
  ASSERT_GE(core.controlCount, 2u);
  EXPECT_EQ(core.controls[0].kind, ControlKind::kDefPushButton);
  EXPECT_EQ(core.controls[0].id, kOkButtonId);
  EXPECT_EQ(core.controls[1].kind, ControlKind::kAutoCheckBox);
  EXPECT_EQ(core.controls[1].id, kOmitMarkersId);
  // MatchesTheResourceScript finds the dialog by its symbol, so only this line pins the number.
  EXPECT_EQ(kOptionsDialogId, 6000);
}

}  // namespace
}  // namespace limesifter
