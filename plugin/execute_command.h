// Running the command over the host's selection.
#pragma once

#include <cstdint>

#include "plugin/plugin_command_args.h"

namespace limesifter {

struct Platform;
struct MyData;

// Reads the command's style once, extracts each selected file in the host's
// order, then says "Done." (not for an empty selection).
void ExecuteCommand(Platform& platform, const PluginCommandArgs& args);

// One selected file: its marked pages extracted beside it.
void ExecuteOnFile(Platform& platform, const char* path, const MyData& data);

}  // namespace limesifter
