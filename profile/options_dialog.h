// The command's options dialog: one check box, "do not extract the marker
// notes", with OK as the default button and no Cancel button. The class is
// the same on every build; the platform shows the dialog through
// DialogBackend.
#pragma once

#include <cstddef>
#include <cstdint>

#include "profile/dialog_keys.h"
#include "resources/resource_ids.h"

namespace limesifter {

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

// Defined in options_dialog_template.cpp, which only what draws the dialog
// itself links: the Windows module shows template 6000 of its resources.
const DialogTemplate& OptionsDialogTemplate();

// How a platform shows the options dialog.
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

class OptionsDialog {
 public:
  explicit OptionsDialog(DialogBackend& backend, void* parent = nullptr)
      : backend_(backend), parent_(parent) {}

  // kDialogOk: closed with OK, the box's state (1 checked, 0 not) is now in
  // m_bOmitMarkers. kDialogCancel: cancelled. kDialogFailed: no dialog could
  // be made. Only OK changes m_bOmitMarkers.
  std::int32_t DoModal();

  // Shown in the box when the dialog opens (non-zero: checked).
  std::int32_t m_bOmitMarkers = 0;

 private:
  DialogBackend& backend_;
  void* parent_;
};

}  // namespace limesifter
