// The Windows module's resources: icon 3000 loaded from the module whose
// instance handle it was made with.
#pragma once

#include "core/module_identity.h"

namespace limesifter::win32 {

class Win32ModuleResources final : public ModuleIdentity {
 public:
  using ModuleIdentity::ModuleIdentity;
  // LoadIconA for the standard size, LoadImageA for 16 x 16.
  void* LoadCommandIcon(bool standard_size) override;
};

}  // namespace limesifter::win32
