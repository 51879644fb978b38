// Dialog template 6000 as data, for the platforms that draw the dialog
// themselves (the terminal). A translation unit of its own: the Windows
// module takes the template from its resources and so never links this.
#include "core/ports/options_dialog_backend.h"

namespace limesifter {
namespace {

constexpr DialogControl kOptionsControls[] = {
    {ControlKind::kDefPushButton, kOkButtonId, "OK", 130, 94, 50, 14},
    {ControlKind::kAutoCheckBox, kOmitMarkersId, "目印の付箋は抜出さない", 43,
     55, 89, 10},
    {ControlKind::kLeftText, kStaticId,
     "ライム色の付箋の付いたページを抜出します。", 7, 7, 158, 10},
    {ControlKind::kLeftText, kStaticId,
     "Copyright (C) 2026 LimeSifter developers", 7, 79, 167, 8},
    {ControlKind::kLeftText, kStaticId,
     "標準プラグインの「検索してマーク」と組み合わせて使うと便利でしょう。", 7,
     19, 158, 22},
    {ControlKind::kGroupBox, kStaticId, "プラグイン オプション", 7, 43, 173, 31},
};

constexpr DialogTemplate kOptionsTemplate = {
    "LimeSifter ver. 1.2.1", 9,  "ＭＳ Ｐゴシック", 187, 115,
    kOptionsControls,        sizeof kOptionsControls / sizeof kOptionsControls[0],
};

}  // namespace

const DialogTemplate& OptionsDialogTemplate() { return kOptionsTemplate; }

}  // namespace limesifter
