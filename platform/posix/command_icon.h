// The command icon of the native build: icon 3000 as straight RGBA pixels at
// 32 x 32 and 16 x 16, made at build time from the same drawing as the .ico
// of the Windows resource (resources/make_command_icon.py). PLG_GetCommandIcon
// hands out a NativeIcon of one of the two; they live as long as the module,
// like a shared icon resource.
#pragma once

#include "core/ports/native_icon.h"

namespace limesifter::posix {

// Icon 3000 at 32 x 32 (standard) or 16 x 16.
const NativeIcon* CommandIcon(bool standard_size);

}  // namespace limesifter::posix
