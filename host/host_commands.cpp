/*
 * Carries out the subcommands that run the plug-in's command, list its answers and save its icon,
 * along with the helpers they share. Each subcommand checks its arguments first and loads the
 * plug-in only when they hold, so a usage error is answered without loading a module. Names and
 * paths are converted to code page 932 on the way in, while messages about the arguments quote
 * them as they were typed. The loaded module is owned by the subcommand's own scope, and the
 * exports are used only while it lives.
 */
#include "host/host_commands.h"

#include <cctype>
#include <cstdint>
#include <cstdio>

#include "core/command_identity.h"
#include "host/host_platform.h"
#include "host/host_text.h"
#include "host/run_interruption.h"
#include "host/run_watch.h"

namespace limesifter::host {

int UsageError(const std::string& reason) {
  std::fprintf(stderr, "limesifter: %s\n", reason.c_str());
  return kExitUsage;
}

std::unique_ptr<PluginModule> LoadOrReport(const Invocation& call) {
  std::string error;
  auto module = LoadPluginModule(call.argv0, &error);
  if (!module) std::fprintf(stderr, "limesifter: %s\n", error.c_str());
  return module;
}

namespace {

// Asks in two calls, first for the length and then for the text. On false, *name is untouched and
// nothing has been printed, which lets WriteIcon use it quietly.
bool EnumeratedName(const PluginExports& exports, std::string* name) {
  std::int32_t length = 0;
  // Ask with no room first: the answer tells the size needed.
  char probe[1] = {0};
  exports.EnumerateCommands(probe, 0, &length);
  // The length comes from the plug-in, so it is bounded before it sizes a buffer: 0, a negative
  // number or 4097 counts as no name.
  if (length <= 0 || length > 4096) return false;
  // One byte more than the plug-in is told of stays zero, so the text ends even when it fills all
  // of `length`.
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  if (exports.EnumerateCommands(buffer.data(), length, &length) != 1) {
    return false;
  }
  name->assign(buffer.c_str());
  return true;
}

}  // namespace

bool EnumeratedNameOrReport(const PluginExports& exports, std::string* name) {
  if (EnumeratedName(exports, name)) return true;
  std::fprintf(stderr, "limesifter: the plug-in enumerates no command\n");
  return false;
}

int GivenCommandName(const Invocation& call, std::string* command) {
  // *command is left alone here, so the caller must pass in an empty string for "not given" to be
  // recognisable.
  if (!call.args.Has("--command")) return kExitOk;
  const std::string name = call.args.Value("--command");
  auto converted = ToPluginText(name);
  if (!converted) {
    return UsageError("command name '" + name + "' has no code page 932 form");
  }
  // An empty name is refused because RunCommand reads an empty command as a request for the
  // enumerated one.
  if (converted->empty()) return UsageError("--command needs a NAME");
  *command = *converted;
  return kExitOk;
}

int RunCommand(const Invocation& call) {
  std::string command;
  if (int status = GivenCommandName(call, &command)) return status;
  std::vector<WatchedDocument> documents;
  for (const std::string& arg : call.args.operands) {
    if (arg.empty()) return UsageError("empty FILE name");
    auto converted = ToPluginText(arg);
    if (!converted) {
      return UsageError("path '" + arg + "' has no code page 932 form");
    }
    // Both forms are kept: the converted path goes to the plug-in, the other is the argument as
    // given.
    documents.push_back({*converted, arg});
  }
  if (documents.empty()) return UsageError("run needs at least one FILE");

  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  const PluginExports& exports = module->Exports();
  if (command.empty() && !EnumeratedNameOrReport(exports, &command)) {
    return kExitFailed;
  }
  if (exports.Executable(0, static_cast<std::int32_t>(documents.size())) != 1) {
    std::fprintf(stderr, "limesifter: the plug-in refuses the selection\n");
    return kExitFailed;
  }
  std::vector<const char*> pointers;
  // These pointers lead into the strings in `documents`, which must not grow or change until the
  // plug-in's calls are over.
  for (const WatchedDocument& d : documents) pointers.push_back(d.plugin_path.c_str());
  PluginCommandArgs args{0, command.c_str(), 0,
                         static_cast<std::int32_t>(pointers.size()),
                         pointers.data()};
  WatchRun(documents);
  // Declared after `module`, so it is destroyed first: the signal handlers that may call the
  // module's cancellation are put back before the module goes.
  RunInterruption interruption(*module);
  // It answers 1 whatever became of the documents: their failures are the
  // messages the plug-in showed.
  const bool called = WithMessageBoxesAnswered(exports, [&] {
    exports.Initialize(0);
    exports.ExecuteCommand(&args);
    exports.Finalize(0);
  });
  // An interruption outranks the messages shown: natively, SIGINT (2) gives 130 even when a
  // failure was shown too.
  if (int status = interruption.ExitStatus()) {
    std::fprintf(stderr, "limesifter: interrupted\n");
    return status;
  }
  return called && !FailureShown() ? kExitOk : kExitFailed;
}

namespace {

// A count of files: decimal digits only, at most what 32 bits hold.
bool ParseCount(const std::string& text, std::int32_t* count) {
  // Ten digits are enough for INT32_MAX, and even 9999999999 fits in a long long, so the sum below
  // cannot overflow. 2147483648 gets through the loop and is refused by the range check after it.
  if (text.empty() || text.size() > 10) return false;
  long long value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    value = value * 10 + (c - '0');
  }
  if (value > INT32_MAX) return false;
  *count = static_cast<std::int32_t>(value);
  return true;
}

}  // namespace

int ListCommands(const Invocation& call) {
  if (!call.args.operands.empty()) {
    return UsageError("unexpected argument '" + call.args.operands[0] + "'");
  }
  // Only a number handed to Executable; no documents are opened for it.
  std::int32_t files = 1;
  if (call.args.Has("--files") && !ParseCount(call.args.Value("--files"), &files)) {
    return UsageError("--files needs a number of files, not '" +
                      call.args.Value("--files") + "'");
  }
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  const PluginExports& e = module->Exports();
  std::string name;
  if (!EnumeratedNameOrReport(e, &name)) return kExitFailed;
  std::printf("command: %s\n", FromPluginText(name).c_str());
  // The plug-in's answers are printed as they come and do not affect the exit status, which is
  // that of PrintOptions. Each call is a statement of its own, which keeps Initialize first and
  // Finalize last.
  std::printf("initialize: %d\n", e.Initialize(0));
  std::printf("can finalize: %d\n", e.CanFinalize(0));
  std::printf("can set profile: %d\n", e.CanSetProfile(0));
  std::printf("is cloning command: %d\n", e.IsCloningCommand(0));
  std::printf("requires files: %d\n", e.RequireFiles(0));
  std::printf("is parallel: %d\n", e.IsParallel(0));
  std::printf("executable with %ld file(s): %d\n", static_cast<long>(files),
              e.Executable(0, files));
  std::printf("finalize: %d\n", e.Finalize(0));
  return PrintOptions(name);
}

int WriteIcon(const Invocation& call) {
  const std::vector<std::string>& operands = call.args.operands;
  if (operands.empty()) return UsageError("icon needs a command NAME");
  if (operands.size() > 1) {
    return UsageError("unexpected argument '" + operands[1] + "'");
  }
  auto name = ToPluginText(operands[0]);
  if (!name) {
    return UsageError("name '" + operands[0] + "' has no code page 932 form");
  }
  const std::string png = call.args.Value("--png");
  // Value gives "" for an option that is absent, so this one test covers both a missing --png and
  // an empty file name.
  if (png.empty()) return UsageError("icon needs --png FILE");
  const bool small = call.args.Has("--small");
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  const PluginExports& exports = module->Exports();
  void* icon = exports.GetCommandIcon(name->c_str(), small ? 0 : 1);
  if (icon == nullptr) {
    // The name beside the icon is the one a user reaches for first.
    std::string shown;
    // Both names are in code page 932 here, so they compare byte for byte. If the plug-in
    // enumerates nothing, the general message below is used.
    if (EnumeratedName(exports, &shown) && shown == *name) {
      std::fprintf(stderr,
                   "limesifter: the plug-in gives '%s' no icon: that is the "
                   "name the command shows; the document system asks for "
                   "the icon by the command's own name, %s (a clone's: "
                   "%s00 to %s09)\n",
                   operands[0].c_str(), PluginName, PluginName, PluginName);
    } else {
      std::fprintf(stderr,
                   "limesifter: the plug-in gives '%s' no icon (only names "
                   "beginning with %s get one)\n",
                   operands[0].c_str(), PluginName);
    }
    return kExitFailed;
  }
  std::string error;
  if (!SaveIconAsPng(icon, png, &error)) {
    std::fprintf(stderr, "limesifter: %s\n", error.c_str());
    return kExitFailed;
  }
  std::printf("wrote %s\n", png.c_str());
  return kExitOk;
}

}  // namespace limesifter::host
