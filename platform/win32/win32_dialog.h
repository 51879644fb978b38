// The options dialog on Windows: template IDD_OPTIONS of the module's own
// resources, shown modally by the system's dialog manager (which gives Tab,
// Space, Enter and Esc their usual meanings), with the data exchange of the
// check box done here.
#pragma once

#include "core/ports/module_resources.h"
#include "core/ports/options_dialog_backend.h"

namespace limesifter::win32 {

class Win32Dialogs final : public DialogBackend {
 public:
  // The template comes from the module whose instance handle `module` has.
  explicit Win32Dialogs(const ModuleResources& module) : module_(module) {}

  // kDialogFailed when the template cannot be loaded or the window cannot
  // be made (DialogBoxParam fails).
  DialogOutcome RunOptionsDialog(void* parent, bool checked) override;

 private:
  const ModuleResources& module_;
};

}  // namespace limesifter::win32
