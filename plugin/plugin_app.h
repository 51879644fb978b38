// The module's application object. Module start-up makes it first, from the
// module's own file; it owns the module's resources, which the platform
// table hands the core. Nothing reads it but module start-up.
#pragma once

#include <memory>
#include <utility>

#include "core/ports/module_resources.h"

namespace limesifter {

class PluginApp {
 public:
  explicit PluginApp(std::unique_ptr<ModuleResources> resources)
      : resources_(std::move(resources)) {}

  ModuleResources& Resources() { return *resources_; }

 private:
  std::unique_ptr<ModuleResources> resources_;
};

}  // namespace limesifter
