// The module's application object: its instance handle, the source of its own
// resources, and its application name, the caption of every message box.
#pragma once

#include <string>

namespace limesifter {

class PluginApp {
 public:
  static PluginApp& Instance();

  // Called once at module start-up with the module's file path.
  void Start(void* instance, const std::string& module_path);

  void* InstanceHandle() const { return instance_; }
  const std::string& ApplicationName() const { return application_name_; }

 private:
  void* instance_ = nullptr;
  std::string application_name_;
};

// "C:\dir\LimeSifter.dll" -> "LimeSifter"; both separators count.
std::string ApplicationNameFromModulePath(const std::string& module_path);

}  // namespace limesifter
