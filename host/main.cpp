// limesifter: a command-line host for the plug-in. It loads the module and
// calls its exports as the document system does.
#include <cstdio>
#include <string>

#include "host/host_commands.h"
#include "host/host_platform.h"

namespace {

using limesifter::host::Invocation;

struct Subcommand {
  const char* name;
  int (*run)(const Invocation&);
  const char* usage;
  const char* help;
};

const Subcommand kSubcommands[] = {
    {"sample", limesifter::host::WriteSamples, "sample DIR",
     "writes the demo's sample documents into DIR"},
    {"run", limesifter::host::RunCommand, "run [--command NAME] FILE...",
     "runs the command over the files, as when the user runs it on a\n"
     "      selection (NAME: the command's name; default: the name the\n"
     "      plug-in enumerates)"},
    {"show", limesifter::host::ShowDocument, "show FILE",
     "prints a document: its pages, their content and annotation tree,\n"
     "      with lime markers flagged"},
    {"commands", limesifter::host::ListCommands, "commands [--files N]",
     "prints what the host asks the plug-in: the enumerated command, the\n"
     "      fixed answers, and whether a selection of N files (default 1)\n"
     "      can be run"},
    {"icon", limesifter::host::WriteIcon, "icon NAME [--small] --png FILE",
     "writes the icon the plug-in hands out for command NAME as a PNG\n"
     "      (--small: the 16 x 16 icon), or says that NAME gets none"},
    {"options", limesifter::host::EditOptions, "options [--command NAME]",
     "opens the command's options dialog and stores the outcome in its\n"
     "      profile (default: the enumerated command)"},
    {"clone", limesifter::host::MakeClone, "clone",
     "makes a clone of the command and prints its name; exits with 1\n"
     "      when all ten clone slots are taken"},
    {"release", limesifter::host::ReleaseClone, "release NAME",
     "drops the command NAME: its profile is deleted"},
};

void PrintHelp() {
  std::printf(
      "usage: limesifter SUBCOMMAND [ARGS...]\n\n"
      "A host for the LimeSifter plug-in: it loads LimeSifter.so (beside this\n"
      "program, or the file named by LIMESIFTER_PLUGIN) and calls it as the\n"
      "document system does. Messages the plug-in shows appear on standard\n"
      "error as \"LimeSifter: <text>\".\n\nsubcommands:\n");
  for (const Subcommand& s : kSubcommands) {
    std::printf("  %s\n      %s\n", s.usage, s.help);
  }
  std::printf(
      "\nenvironment:\n"
      "  LIMESIFTER_PLUGIN     the plug-in module to load\n"
      "  LIMESIFTER_REGISTRY   the registry database (default:\n"
      "                        $XDG_CONFIG_HOME/LimeSifter/registry.sqlite3)\n"
      "  TMP                   where temporary documents are made\n"
      "\nexit status: 0 done, 1 failed, 2 usage error\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> argv_utf8 =
      limesifter::host::Utf8Arguments(argc, argv);
  if (argv_utf8.size() < 2) {
    return limesifter::host::UsageError("missing subcommand (see --help)");
  }
  limesifter::host::PrepareHost();
  const std::string& name = argv_utf8[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintHelp();
    return limesifter::host::kExitOk;
  }
  for (const Subcommand& s : kSubcommands) {
    if (name != s.name) continue;
    Invocation call{argv[0], {}};
    for (std::size_t i = 2; i < argv_utf8.size(); ++i) {
      if (argv_utf8[i] == "--help") {
        std::printf("usage: limesifter %s\n  %s\n", s.usage, s.help);
        return limesifter::host::kExitOk;
      }
      call.args.push_back(argv_utf8[i]);
    }
    return s.run(call);
  }
  return limesifter::host::UsageError("unknown subcommand '" + name +
                                      "' (see --help)");
}
