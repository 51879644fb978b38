// options, clone and release: what the host does when the user edits a
// command's options or makes and drops a clone.
#include <cstdio>
#include <cstring>

#include "host/host_commands.h"
#include "host/host_text.h"

namespace limesifter::host {
namespace {

// The command named by --command NAME, else the enumerated one.
int CommandArgument(const Invocation& call, const PluginExports& exports,
                    std::string* name) {
  if (call.args.empty()) {
    if (EnumeratedName(exports, name)) return kExitOk;
    std::fprintf(stderr, "limesifter: the plug-in enumerates no command\n");
    return kExitFailed;
  }
  if (call.args.size() != 2 || call.args[0] != "--command") {
    return UsageError("options takes only --command NAME");
  }
  auto converted = ToPluginText(call.args[1]);
  if (!converted) {
    return UsageError("command name '" + call.args[1] +
                      "' has no code page 932 form");
  }
  *name = *converted;
  return kExitOk;
}

}  // namespace

int EditOptions(const Invocation& call) {
  if (!call.args.empty() &&
      (call.args.size() != 2 || call.args[0] != "--command")) {
    return UsageError("options takes only --command NAME");
  }
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  std::string name;
  if (int status = CommandArgument(call, module->Exports(), &name)) {
    return status;
  }
  module->Exports().SetProfile(name.c_str());
  return kExitOk;
}

int MakeClone(const Invocation& call) {
  if (!call.args.empty()) return UsageError("clone takes no arguments");
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  // The host's buffer: the plug-in writes the name only when it answers 1.
  char buffer[64];
  std::memset(buffer, 0, sizeof buffer);
  if (module->Exports().GetNewClone(buffer, 0) != 1) {
    std::fprintf(stderr, "limesifter: no clone made: all ten slots are taken\n");
    return kExitFailed;
  }
  std::printf("%s\n", FromPluginText(buffer).c_str());
  return kExitOk;
}

int ReleaseClone(const Invocation& call) {
  if (call.args.size() != 1) return UsageError("release needs exactly one NAME");
  auto converted = ToPluginText(call.args[0]);
  if (!converted) {
    return UsageError("name '" + call.args[0] + "' has no code page 932 form");
  }
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  module->Exports().ReleaseClone(converted->c_str());
  return kExitOk;
}

}  // namespace limesifter::host
