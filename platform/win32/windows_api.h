// <windows.h> for the Windows platform layer, without the macros that would
// rename the platform interfaces' methods (FileSystem::DeleteFile). Only
// platform/win32 and Windows-only tests include it; the core never does.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef DeleteFile
