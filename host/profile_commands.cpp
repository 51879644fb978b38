// options, clone and release: what the host does when the user edits a
// command's options or makes and drops a clone.
#include <cstdio>
#include <cstring>

#include "core/command_identity.h"
#include "host/host_commands.h"
#include "host/host_platform.h"
#include "host/host_text.h"
#include "profile/my_data.h"
#include "profile/profile_editing.h"

namespace limesifter::host {
namespace {

// PLG_GetNewClone answers 0 both when every slot is taken and when no free
// slot's profile could be written: the store itself tells which.
bool AllSlotsTaken(Registry& store) {
  MyData data(store);
  for (int slot = 0; slot < kCloneSlots; ++slot) {
    if (!data.ReadStyle(CloneName(slot))) return false;
  }
  return true;
}

// `what` before the usual words, "" or "no clone made: ".
void SayStoreUnusable(const char* what, const std::string& where,
                      const std::string& why) {
  std::fprintf(stderr,
               "limesifter: %sthe profile store cannot be read or written, or "
               "another process holds it locked: %s%s%s\n",
               what, where.c_str(), why.empty() ? "" : ": ", why.c_str());
}

// The option as the help names it: "on" (the markers are removed), "off",
// or "none" (no profile). False when the store did not answer.
bool OptionWord(Registry& store, const std::string& command, const char** word) {
  MyData data(store);
  ProfileRead found = ProfileRead::kStoreFailed;
  data.ReadStyle(command, &found);
  switch (found) {
    case ProfileRead::kRead:
      *word = (data.style & STYLE_OMIT_MARKERS) != 0 ? "on" : "off";
      return true;
    case ProfileRead::kNoProfile:
      *word = "none";
      return true;
    case ProfileRead::kStoreFailed:
      break;
  }
  return false;
}

// Sets or clears STYLE_OMIT_MARKERS in the command's profile, its other bits
// as they were (0 without a profile). A profile the store did not answer
// for is not written over.
bool StoreOption(Registry& store, const std::string& command, bool on) {
  MyData data(store);
  ProfileRead found = ProfileRead::kStoreFailed;
  data.ReadStyle(command, &found);
  if (found == ProfileRead::kStoreFailed) return false;
  data.style = on ? data.style | STYLE_OMIT_MARKERS
                  : data.style & ~STYLE_OMIT_MARKERS;
  return data.WriteStyle(command);
}

}  // namespace

int PrintOptions(const std::string& command) {
  std::string where;
  std::unique_ptr<Registry> store = OpenProfileStore(&where);
  const char* word = nullptr;
  if (!OptionWord(*store, command, &word)) {
    SayStoreUnusable("", where, WhyProfileStoreFailed(*store, false));
    return kExitStoreUnusable;
  }
  std::printf("option: %s\n", word);
  for (int slot = 0; slot < kCloneSlots; ++slot) {
    const std::string clone = CloneName(slot);
    if (!OptionWord(*store, clone, &word)) {
      SayStoreUnusable("", where, WhyProfileStoreFailed(*store, false));
      return kExitStoreUnusable;
    }
    if (std::strcmp(word, "none") != 0) {
      std::printf("clone: %s %s\n", clone.c_str(), word);
    }
  }
  return kExitOk;
}

int EditOptions(const Invocation& call) {
  if (!call.args.operands.empty()) {
    return UsageError("unexpected argument '" + call.args.operands[0] + "'");
  }
  const bool show = call.args.Has("--show");
  const bool set = call.args.Has("--set");
  if (show && set) return UsageError("--show and --set exclude each other");
  const std::string value = call.args.Value("--set");
  if (set && value != "on" && value != "off") {
    return UsageError("--set needs on or off, not '" + value + "'");
  }
  std::string name;
  if (int status = GivenCommandName(call, &name)) return status;
  if (show || set) {
    // No dialog: the host reads or writes the profile itself, through the
    // plug-in's own profile code, in the store the plug-in uses.
    std::unique_ptr<PluginModule> module;
    if (name.empty()) {
      module = LoadOrReport(call);
      if (!module) return kExitFailed;
      if (!EnumeratedNameOrReport(module->Exports(), &name)) return kExitFailed;
    }
    std::string where;
    std::unique_ptr<Registry> store = OpenProfileStore(&where);
    const char* word = nullptr;
    if (show ? !OptionWord(*store, name, &word)
             : !StoreOption(*store, name, value == "on")) {
      SayStoreUnusable("", where, WhyProfileStoreFailed(*store, false));
      return kExitStoreUnusable;
    }
    if (show) std::printf("%s\n", word);
    return kExitOk;
  }
  // The plug-in would store the profile whatever became of the dialog.
  std::string why;
  if (!DialogCanBeShown(&why)) {
    std::fprintf(stderr, "limesifter: %s\n", why.c_str());
    return kExitFailed;
  }
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  if (name.empty() && !EnumeratedNameOrReport(module->Exports(), &name)) {
    return kExitFailed;
  }
  module->Exports().SetProfile(name.c_str());
  return kExitOk;
}

int MakeClone(const Invocation& call) {
  if (!call.args.operands.empty()) {
    return UsageError("clone takes no arguments");
  }
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  // The host's buffer: the plug-in writes the name only when it answers 1.
  char buffer[64];
  std::memset(buffer, 0, sizeof buffer);
  if (module->Exports().GetNewClone(buffer, 0) == 1) {
    std::printf("%s\n", FromPluginText(buffer).c_str());
    return kExitOk;
  }
  std::string where;
  std::unique_ptr<Registry> store = OpenProfileStore(&where);
  if (AllSlotsTaken(*store)) {
    std::fprintf(stderr,
                 "limesifter: no clone made: all ten clone names are taken\n");
    return kExitFailed;
  }
  SayStoreUnusable("no clone made: ", where, WhyProfileStoreFailed(*store, true));
  return kExitStoreUnusable;
}

int ReleaseClone(const Invocation& call) {
  if (call.args.operands.size() != 1) {
    return UsageError("release needs exactly one NAME");
  }
  const std::string& name = call.args.operands[0];
  if (name.empty()) return UsageError("empty NAME");
  auto converted = ToPluginText(name);
  if (!converted) {
    return UsageError("name '" + name + "' has no code page 932 form");
  }
  auto module = LoadOrReport(call);
  if (!module) return kExitFailed;
  module->Exports().ReleaseClone(converted->c_str());
  return kExitOk;
}

}  // namespace limesifter::host
