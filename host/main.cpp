// limesifter: a command-line host for the plug-in. It loads the module and
// calls its exports as the document system does.
#include <string>

#include "host/command_line.h"
#include "host/help.h"
#include "host/host_commands.h"
#include "host/host_platform.h"
#include "host/subcommands.h"

namespace {

using namespace limesifter::host;

// Parses the arguments against the subcommand's own options, then either prints its help or runs
// it. Help is answered before run, so asking for it never loads the plug-in.
int RunSubcommand(const Subcommand& subcommand, char* argv0,
                  const std::vector<std::string>& args) {
  Invocation call{argv0, {}};
  std::string error;
  if (!ParseArguments(args, subcommand.KnownOptions(), &call.args, &error)) {
    return UsageError(error + " (see limesifter " + subcommand.name +
                      " --help)");
  }
  if (call.args.help) {
    PrintSubcommandHelp(subcommand);
    return kExitOk;
  }
  return subcommand.run(call);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> argv_utf8 = Utf8Arguments(argc, argv);
  PrepareHost();
  // This check guards the access to element 1 and the iterator begin() + 2 below; with exactly two
  // elements, rest is simply empty.
  if (argv_utf8.size() < 2) return UsageError("missing subcommand (see --help)");
  const std::string& first = argv_utf8[1];
  const std::vector<std::string> rest(argv_utf8.begin() + 2, argv_utf8.end());
  if (first == "--help" || first == "-h") {
    PrintMainHelp();
    return kExitOk;
  }
  if (first == "--version") {
    PrintVersion();
    return kExitOk;
  }
  // A lone "-" is not taken for an option: it goes on to the lookup and is judged as a subcommand
  // name.
  if (first.size() > 1 && first[0] == '-') {
    return UsageError("unknown option '" + first + "' (see --help)");
  }
  const Subcommand* subcommand = FindSubcommand(first);
  if (subcommand == nullptr) {
    return UsageError("unknown subcommand '" + first + "' (see --help)");
  }
  // The subcommand gets argv[0] as the system passed it, not the UTF-8 copy.
  return RunSubcommand(*subcommand, argv[0], rest);
}
