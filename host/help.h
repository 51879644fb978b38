// The host's help and version texts, on standard output.
#pragma once

#include "host/subcommands.h"

namespace limesifter::host {

void PrintMainHelp();
void PrintSubcommandHelp(const Subcommand& subcommand);
void PrintVersion();

}  // namespace limesifter::host
