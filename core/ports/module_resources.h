// The module's own identity: its instance handle, its application name and
// the resources it carries. Module start-up makes it from the module's file;
// tests make one of their own.
#pragma once

#include <string>

namespace limesifter {

class ModuleResources {
 public:
  virtual ~ModuleResources() = default;
  // The module's instance handle (HINSTANCE on Windows); null when unknown.
  virtual void* InstanceHandle() const = 0;
  // The module's file name without folder and extension ("LimeSifter" for
  // "LimeSifter.dll"): the caption of every message box.
  virtual const std::string& ApplicationName() const = 0;
  // Icon 3000 of the module's resources: the standard size (32 x 32) or
  // 16 x 16. Null when it cannot be loaded. The caller does not free it.
  virtual void* LoadCommandIcon(bool standard_size) = 0;
};

}  // namespace limesifter
