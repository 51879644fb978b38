// The functions the host calls. On Windows they are stdcall and exported
// under their decorated names (see LimeSifter.def); elsewhere plain C names.
#pragma once

#include <cstdint>

#include "plugin/plugin_command_args.h"

#if defined(_WIN32)
#define PLG_CALL __stdcall
#define PLG_EXPORT
#else
#define PLG_CALL
#define PLG_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
PLG_EXPORT std::int32_t PLG_CALL
PLG_ExecuteCommand(const limesifter::PluginCommandArgs* args);
}
