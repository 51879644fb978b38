#include "host/host_commands.h"

#include <cstdio>
#include <cstring>

#include "host/host_text.h"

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

bool EnumeratedName(const PluginExports& exports, std::string* name) {
  std::int32_t length = 0;
  // Ask with no room first: the answer tells the size needed.
  char probe[1] = {0};
  exports.EnumerateCommands(probe, 0, &length);
  if (length <= 0 || length > 4096) return false;
  std::string buffer(static_cast<std::size_t>(length) + 1, '\0');
  if (exports.EnumerateCommands(buffer.data(), length, &length) != 1) {
    return false;
  }
  name->assign(buffer.c_str());
  return true;
}

int RunCommand(const Invocation& call) {
  std::string command;
  bool command_given = false;
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    const std::string& arg = call.args[i];
    if (arg == "--command") {
      if (i + 1 >= call.args.size()) return UsageError("--command needs a NAME");
      auto converted = ToPluginText(call.args[++i]);
      if (!converted) {
        return UsageError("command name '" + call.args[i] +
                          "' has no code page 932 form");
      }
      command = *converted;
      command_given = true;
    } else if (arg.rfind("--", 0) == 0) {
      return UsageError("unknown option '" + arg + "'");
    } else {
      auto converted = ToPluginText(arg);
      if (!converted) {
        return UsageError("path '" + arg + "' has no code page 932 form");
      }
      paths.push_back(*converted);
    }
  }
  if (paths.empty()) return UsageError("run needs at least one FILE");

  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  const PluginExports& exports = module->Exports();
  if (!command_given && !EnumeratedName(exports, &command)) {
    std::fprintf(stderr, "limesifter: the plug-in enumerates no command\n");
    return kExitFailed;
  }
  if (exports.Executable(0, static_cast<std::int32_t>(paths.size())) != 1) {
    std::fprintf(stderr, "limesifter: the plug-in refuses the selection\n");
    return kExitFailed;
  }
  std::vector<const char*> pointers;
  for (const std::string& p : paths) pointers.push_back(p.c_str());
  PluginCommandArgs args{0, command.c_str(), 0,
                         static_cast<std::int32_t>(pointers.size()),
                         pointers.data()};
  exports.Initialize(0);
  exports.ExecuteCommand(&args);
  exports.Finalize(0);
  return kExitOk;
}

int ListCommands(const Invocation& call) {
  long files = 1;
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    if (call.args[i] == "--files" && i + 1 < call.args.size()) {
      char* end = nullptr;
      files = std::strtol(call.args[++i].c_str(), &end, 10);
      if (*end != '\0') return UsageError("--files needs a number");
    } else {
      return UsageError("unknown argument '" + call.args[i] + "'");
    }
  }
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  const PluginExports& e = module->Exports();
  std::string name;
  if (!EnumeratedName(e, &name)) {
    std::fprintf(stderr, "limesifter: the plug-in enumerates no command\n");
    return kExitFailed;
  }
  std::printf("command: %s\n", FromPluginText(name).c_str());
  std::printf("initialize: %d\n", e.Initialize(0));
  std::printf("can finalize: %d\n", e.CanFinalize(0));
  std::printf("can set profile: %d\n", e.CanSetProfile(0));
  std::printf("is cloning command: %d\n", e.IsCloningCommand(0));
  std::printf("requires files: %d\n", e.RequireFiles(0));
  std::printf("is parallel: %d\n", e.IsParallel(0));
  std::printf("executable with %ld file(s): %d\n", files,
              e.Executable(0, static_cast<std::int32_t>(files)));
  std::printf("finalize: %d\n", e.Finalize(0));
  return kExitOk;
}

int WriteIcon(const Invocation& call) {
  std::string name;
  std::string png;
  bool have_name = false;
  bool small = false;
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    const std::string& arg = call.args[i];
    if (arg == "--small") {
      small = true;
    } else if (arg == "--png") {
      if (i + 1 >= call.args.size()) return UsageError("--png needs a FILE");
      png = call.args[++i];
    } else if (!have_name) {
      auto converted = ToPluginText(arg);
      if (!converted) {
        return UsageError("name '" + arg + "' has no code page 932 form");
      }
      name = *converted;
      have_name = true;
    } else {
      return UsageError("unexpected argument '" + arg + "'");
    }
  }
  if (!have_name) return UsageError("icon needs a command NAME");
  if (png.empty()) return UsageError("icon needs --png FILE");
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  void* icon = module->Exports().GetCommandIcon(name.c_str(), small ? 0 : 1);
  if (icon == nullptr) {
    std::printf("%s gets no icon\n", FromPluginText(name).c_str());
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
