/*
 * Start stores the instance pointer and the name cut from the module's path in one shared object;
 * ShowMessage captions its box with that name, so Start has to run before the first message.
 */
#include "plugin/plugin_app.h"

#include "plugin/platform.h"
#include "plugin/user_interface.h"
#include "plugin/path_split.h"

namespace limesifter {

PluginApp& PluginApp::Instance() {
  // Built on the first call, not at load.
  static PluginApp app;
  return app;
}

void PluginApp::Start(void* instance, const std::string& module_path) {
  instance_ = instance;
  application_name_ = ApplicationNameFromModulePath(module_path);
}

std::string ApplicationNameFromModulePath(const std::string& module_path) {
  SplitPath parts = SplitPathMbcs(module_path.c_str());
  return parts.baseName;
}

void ShowMessage(Platform& platform, const std::string& text) {
  platform.ui.ShowMessageBox(PluginApp::Instance().ApplicationName(), text);
}

}  // namespace limesifter
