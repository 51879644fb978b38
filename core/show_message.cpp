/*
 * Joins the module's identity and the message box port, so callers supply only text.
 */
#include "core/ports/message_box.h"
#include "core/ports/module_resources.h"
#include "core/ports/platform.h"

namespace limesifter {

void ShowMessage(Platform& platform, const std::string& text) {
  platform.ui.ShowMessageBox(platform.module.ApplicationName(), text);
}

}  // namespace limesifter
