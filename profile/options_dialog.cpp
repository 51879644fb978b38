#include "profile/options_dialog.h"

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

std::int32_t OptionsDialog::DoModal() {
  DialogOutcome outcome = backend_.RunOptionsDialog(parent_, m_bOmitMarkers != 0);
  if (outcome.result == kDialogOk) {
    m_bOmitMarkers = outcome.checked ? 1 : 0;
    return kDialogOk;
  }
  // Whatever else a platform answers, the dialog was not confirmed.
  return outcome.result == kDialogCancel ? kDialogCancel : kDialogFailed;
}

}  // namespace limesifter
