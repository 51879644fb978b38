/*
 * Returns the shared constant icon as void*, casting const away, so callers must not write to it.
 */
#include "platform/posix/posix_module_resources.h"

#include "platform/posix/command_icon.h"

namespace limesifter::posix {

void* PosixModuleResources::LoadCommandIcon(bool standard_size) {
  return const_cast<NativeIcon*>(CommandIcon(standard_size));
}

}  // namespace limesifter::posix
