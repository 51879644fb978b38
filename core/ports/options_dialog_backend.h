// How a platform shows the command's options dialog: template 6000, one check
// box ("do not extract the marker notes") with OK as the default button and
// no Cancel button. The template is part of what a backend is handed, so that
// one that draws the dialog itself (the terminal) needs nothing of profile/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/resource_ids.h"

namespace limesifter {

// The dialog's answers (the system's IDOK and IDCANCEL), and the failure
// answer when no dialog could be made.
inline constexpr std::int32_t kDialogOk = 1;
inline constexpr std::int32_t kDialogCancel = 2;
inline constexpr std::int32_t kDialogFailed = -1;

// Dialog template 6000, as the module's resources hold it. Coordinates are
// dialog units: a horizontal unit is a quarter of the font's average
// character width, a vertical unit an eighth of its height.
inline constexpr std::int32_t kOptionsDialogId = IDD_OPTIONS;
inline constexpr std::int32_t kOmitMarkersId = IDC_OMIT_MARKERS;
inline constexpr std::int32_t kOkButtonId = 1;
inline constexpr std::int32_t kStaticId = -1;

enum class ControlKind { kDefPushButton, kAutoCheckBox, kLeftText, kGroupBox };

struct DialogControl {
  ControlKind kind;
  std::int32_t id;
  const char* text;  // code page 932
  int x, y, width, height;
};

struct DialogTemplate {
  const char* caption;
  int pointSize;
  const char* font;
  int width, height;
  const DialogControl* controls;  // in tab order
  std::size_t controlCount;
};

// Defined in core/dialog/options_dialog_template.cpp, for what draws the
// dialog itself: the Windows module shows template 6000 of its resources.
const DialogTemplate& OptionsDialogTemplate();

struct DialogOutcome {
  std::int32_t result = kDialogFailed;  // kDialogOk, kDialogCancel or kDialogFailed
  bool checked = false;                 // the box when the dialog closed
};

class DialogBackend {
 public:
  virtual ~DialogBackend() = default;
  // Shows the dialog modally over `parent` (none when null) with the box
  // showing `checked`, and returns when it is closed. `checked` of the
  // outcome means nothing unless the result is kDialogOk.
  virtual DialogOutcome RunOptionsDialog(void* parent, bool checked) = 0;
};

}  // namespace limesifter
