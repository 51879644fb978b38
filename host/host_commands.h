// The host's subcommands, each what the document system does at one moment.
#pragma once

#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/plugin_module.h"

namespace limesifter::host {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStoreUnusable = 3;  // the profile store cannot be used

struct Invocation {
  const char* argv0;
  Arguments args;  // after the subcommand, read by its options
};

// Prints "limesifter: <reason>" and answers kExitUsage.
int UsageError(const std::string& reason);

int RunCommand(const Invocation& call);
int ListCommands(const Invocation& call);
int WriteIcon(const Invocation& call);
int WriteSamples(const Invocation& call);
int ShowDocument(const Invocation& call);
int EditOptions(const Invocation& call);
int MakeClone(const Invocation& call);
int ReleaseClone(const Invocation& call);
int ShowHelp(const Invocation& call);

// Prints "option: WORD" for the command (code page 932) and
// "clone: NAME WORD" for each clone that has a profile, WORD being on, off
// or none. Answers kExitOk or, after saying why, kExitStoreUnusable.
int PrintOptions(const std::string& command);

// The command named by --command, in code page 932, else "" (the host then
// asks for the enumerated one). Answers kExitOk or, after saying why,
// kExitUsage.
int GivenCommandName(const Invocation& call, std::string* command);

// The name the host gives the command: what PLG_EnumerateCommands reports.
// Prints why not when it reports none.
bool EnumeratedNameOrReport(const PluginExports& exports, std::string* name);

// Loads the plug-in or prints why not.
std::unique_ptr<PluginModule> LoadOrReport(const Invocation& call);

// Saves the icon handed out by PLG_GetCommandIcon as a PNG file.
bool SaveIconAsPng(void* icon, const std::string& path, std::string* error);

}  // namespace limesifter::host
