// The native module's resources: icon 3000 as pixels made from the same
// drawing as the Windows resource (see command_icon.h).
#pragma once

#include "core/module_identity.h"

namespace limesifter::posix {

class PosixModuleResources final : public ModuleIdentity {
 public:
  using ModuleIdentity::ModuleIdentity;
  void* LoadCommandIcon(bool standard_size) override;
};

}  // namespace limesifter::posix
