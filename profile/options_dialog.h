// The command's options dialog. The class is the same on every build; the
// platform shows the dialog through DialogBackend.
#pragma once

#include <cstdint>

#include "core/ports/options_dialog_backend.h"

namespace limesifter {

class OptionsDialog {
 public:
  explicit OptionsDialog(DialogBackend& backend, void* parent = nullptr)
      : backend_(backend), parent_(parent) {}

  // kDialogOk: closed with OK, the box's state (1 checked, 0 not) is now in
  // m_bOmitMarkers. kDialogCancel: cancelled. kDialogFailed: no dialog could
  // be made. Only OK changes m_bOmitMarkers.
  std::int32_t DoModal();

  // Shown in the box when the dialog opens (non-zero: checked). The name is
  // the product's own vocabulary, kept as it is.
  std::int32_t m_bOmitMarkers = 0;

 private:
  DialogBackend& backend_;
  void* parent_;
};

}  // namespace limesifter
