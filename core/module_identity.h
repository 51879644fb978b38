// The part of ModuleResources that every platform shares: the instance handle
// and the application name taken from the module's file path. A platform adds
// how it loads the module's icon.
#pragma once

#include <string>

#include "core/ports/module_resources.h"
#include "core/text/path_split.h"

namespace limesifter {

class ModuleIdentity : public ModuleResources {
 public:
  // `module_path` is the module's file, code page 932; empty when unknown.
  ModuleIdentity(void* instance, const std::string& module_path)
      : instance_(instance),
        application_name_(ApplicationNameFromModulePath(module_path)) {}

  void* InstanceHandle() const override { return instance_; }
  const std::string& ApplicationName() const override {
    return application_name_;
  }

 private:
  void* instance_;
  std::string application_name_;
};

}  // namespace limesifter
