// What differs between the host's two builds, apart from loading the module.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/registry.h"
#include "host/plugin_module.h"

namespace limesifter::host {

// The command line as UTF-8 strings, the program's name first.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Called once before any subcommand runs.
void PrepareHost();

// Runs `calls` into the plug-in. On Windows, with
// LIMESIFTER_HOST_NONINTERACTIVE=1, every message box that the plug-in shows
// meanwhile is written to standard error as "caption: text" and closed with
// OK; its options dialog is left alone. Natively the plug-in's boxes write
// themselves to standard error. False, after saying why, when the boxes
// cannot be answered: nothing is called then.
bool WithMessageBoxesAnswered(const PluginExports& plugin,
                              const std::function<void()>& calls);

// The profile store the plug-in works on, for the host's own look at it;
// `where` names it in messages.
std::unique_ptr<Registry> OpenProfileStore(std::string* where);

// Why a store that OpenProfileStore made failed, in the system's words: what
// its last failed operation met; with `try_change`, when none of its own
// failed (the plug-in's did), what a change that is rolled back meets. ""
// when it does not tell (on Windows).
std::string WhyProfileStoreFailed(Registry& store, bool try_change);

// False, with the reason, when the options dialog cannot be shown at all.
bool DialogCanBeShown(std::string* why);

// The help's platform parts, each a few words the help puts in its place.
struct HostDescription {
  const char* module;       // the module's file name
  const char* loading;      // how it is loaded and its exports found
  const char* arguments;    // how arguments reach the plug-in
  const char* messages;     // where the plug-in's messages appear
  const char* dialog;       // how the options dialog is shown
  const char* store;        // where profiles are kept
  const char* environment;  // the environment's lines, each ending in \n
};
const HostDescription& ThisHost();

}  // namespace limesifter::host
