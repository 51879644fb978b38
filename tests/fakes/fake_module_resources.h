// The module's identity for tests: made from a module path like module
// start-up's, with stand-ins for the two icon handles and a count of loads.
#pragma once

#include <string>

#include "core/module_identity.h"

namespace limesifter::testing {

class FakeModuleResources final : public ModuleIdentity {
 public:
  explicit FakeModuleResources(
      const std::string& module_path = "C:\\Plugins\\LimeSifter.dll",
      void* instance = nullptr)
      : ModuleIdentity(instance, module_path) {}

  int small_icons = 0;
  int standard_icons = 0;

  void* LoadCommandIcon(bool standard_size) override;

  static void* StandardIcon();
  static void* SmallIcon();
};

}  // namespace limesifter::testing
