// options, clone and release: what the host does when the user edits a
// command's options or makes and drops a clone.
#include <cstdio>
#include <cstring>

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

}  // namespace

int EditOptions(const Invocation& call) {
  if (!call.args.operands.empty()) {
    return UsageError("unexpected argument '" + call.args.operands[0] + "'");
  }
  std::string name;
  if (int status = GivenCommandName(call, &name)) return status;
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
  std::fprintf(stderr,
               "limesifter: no clone made: the profile store cannot be read "
               "or written, or another process holds it locked: %s\n",
               where.c_str());
  return kExitStoreUnusable;
}

int ReleaseClone(const Invocation& call) {
  if (call.args.operands.size() != 1) {
    return UsageError("release needs exactly one NAME");
  }
  const std::string& name = call.args.operands[0];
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
