// The host's subcommands: what each runs, the options it reads, its help.
#pragma once

#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/host_commands.h"

namespace limesifter::host {

struct OptionHelp {
  Option option;
  const char* help;
};

// Help texts are paragraphs, wrapped when printed; {module}, {loading},
// {arguments}, {messages}, {dialog} and {store} stand for the platform's
// parts (HostDescription).
struct Subcommand {
  const char* name;
  int (*run)(const Invocation&);
  const char* synopsis;  // what follows the name: "[--command NAME] [--] FILE..."
  const char* summary;   // its line in the list of subcommands
  const char* description;
  std::vector<OptionHelp> options;  // besides -h and --help
  const char* exit_status;

  std::vector<Option> KnownOptions() const;
};

const std::vector<Subcommand>& Subcommands();
// Null when there is none of that name.
const Subcommand* FindSubcommand(const std::string& name);

}  // namespace limesifter::host
