// The native module's resources: icon 3000 decoded from the .ico embedded in
// the module (see ico_decoder.h).
#pragma once

#include "core/module_identity.h"

namespace limesifter::posix {

class PosixModuleResources final : public ModuleIdentity {
 public:
  using ModuleIdentity::ModuleIdentity;
  void* LoadCommandIcon(bool standard_size) override;
};

}  // namespace limesifter::posix
