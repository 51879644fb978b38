// What differs between the host's two builds, apart from loading the module.
#pragma once

#include <string>
#include <vector>

namespace limesifter::host {

// The command line as UTF-8 strings, the program's name first.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Called once before any subcommand runs. On Windows, with
// LIMESIFTER_HOST_NONINTERACTIVE=1, every message box the plug-in opens is
// written to standard error as "caption: text" and closed with OK.
void PrepareHost();

}  // namespace limesifter::host
