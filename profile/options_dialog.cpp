#include "profile/options_dialog.h"

namespace limesifter {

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
