// The functions the host calls. On Windows they are stdcall and exported
// under their decorated names (see LimeSifter.def); elsewhere plain C names.
#pragma once

#include <cstdint>

#include "plugin/plugin_command_args.h"

#if defined(_WIN32)
// The convention is part of each function's type: on 32-bit Windows a stdcall function removes its
// own arguments from the stack, so declaration, definition and the host's pointer type must agree.
#define PLG_CALL __stdcall
#define PLG_EXPORT
#else
#define PLG_CALL
// Keeps the functions visible to the dynamic linker even in a build whose default visibility is
// hidden.
#define PLG_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
using limesifter::PluginCommandArgs;

PLG_EXPORT std::int32_t PLG_CALL PLG_ExecuteCommand(const PluginCommandArgs* args);
// Answers 0 for a null or too small buffer, with the size needed in *length. On success *length is
// the title's length without its terminator: 25 is asked for, 14 is reported.
PLG_EXPORT std::int32_t PLG_CALL PLG_EnumerateCommands(char* buffer,
                                                       std::int32_t size,
                                                       std::int32_t* length);
PLG_EXPORT std::int32_t PLG_CALL PLG_Executable(std::int32_t unused,
                                                std::int32_t file_count);
// Null unless the name begins with PluginName; a nonzero size_flag asks for the standard size,
// zero for 16 x 16.
PLG_EXPORT void* PLG_CALL PLG_GetCommandIcon(const char* name,
                                             std::int32_t size_flag);
PLG_EXPORT std::int32_t PLG_CALL PLG_Initialize(std::int32_t unused);
PLG_EXPORT std::int32_t PLG_CALL PLG_Finalize(std::int32_t unused);
PLG_EXPORT std::int32_t PLG_CALL PLG_CanFinalize(std::int32_t unused);
PLG_EXPORT std::int32_t PLG_CALL PLG_CanSetProfile(std::int32_t unused);
PLG_EXPORT std::int32_t PLG_CALL PLG_IsCloningCommand(std::int32_t unused);
PLG_EXPORT std::int32_t PLG_CALL PLG_RequireFiles(std::int32_t unused);
PLG_EXPORT std::int32_t PLG_CALL PLG_IsParallel(std::int32_t unused);
PLG_EXPORT std::int32_t PLG_CALL PLG_SetProfile(const char* command_name);
PLG_EXPORT std::int32_t PLG_CALL PLG_GetNewClone(char* name_buffer,
                                                 std::int32_t unused);
PLG_EXPORT std::int32_t PLG_CALL PLG_ReleaseClone(const char* command_name);
}
