/*
 * Loads the command's icon from the module's own resources at one of two sizes.
 */
#include "platform/win32/win32_module_resources.h"

#include "platform/win32/windows_api.h"
#include "resources/resource_ids.h"

namespace limesifter::win32 {

void* Win32ModuleResources::LoadCommandIcon(bool standard_size) {
  HINSTANCE instance = static_cast<HINSTANCE>(InstanceHandle());
  if (standard_size) return ::LoadIconA(instance, MAKEINTRESOURCEA(IDI_COMMAND));
  // Without LR_SHARED each call makes a new icon that its receiver must destroy; the one from
  // LoadIconA is shared and must not be destroyed.
  return ::LoadImageA(instance, MAKEINTRESOURCEA(IDI_COMMAND), IMAGE_ICON, 16,
                      16, LR_DEFAULTCOLOR);
}

}  // namespace limesifter::win32
