#include "profile/profile_editing.h"

#include <cstring>

#include "core/command_identity.h"
#include "core/ports/platform.h"
#include "profile/my_data.h"
#include "profile/options_dialog.h"
#include "core/ports/registry.h"

namespace limesifter {

// The slot's two digits by hand: on Windows a call of snprintf would bring
// the C runtime's whole formatter (floating point too) into the module.
std::string CloneName(int slot) {
  const char digits[] = {static_cast<char>('0' + slot / 10 % 10),
                         static_cast<char>('0' + slot % 10), '\0'};
  return std::string(PluginName) + digits;
}

void SetProfile(Platform& platform, const char* command_name) {
  const std::string name = command_name != nullptr ? command_name : "";
  MyData data(platform.registry);
  ProfileRead read = ProfileRead::kStoreFailed;
  data.ReadStyle(name, &read);  // none: start from 0
  OptionsDialog dialog(platform.dialogs, nullptr);
  dialog.m_bOmitMarkers = (data.style & STYLE_OMIT_MARKERS) != 0 ? 1 : 0;
  const std::int32_t outcome = dialog.DoModal();
  // The box did not show what the failed store holds: only the user's OK
  // may replace it.
  if (read == ProfileRead::kStoreFailed && outcome != kDialogOk) return;
  data.style = dialog.m_bOmitMarkers != 0 ? STYLE_OMIT_MARKERS : 0;
  data.WriteStyle(name);
}

bool GetNewClone(Registry& registry, char* buffer) {
  if (buffer == nullptr || !registry.BeginExclusive()) return false;
  // The section ends however the scan does, out of memory included.
  struct ExclusiveSection {
    Registry& registry;
    ~ExclusiveSection() { registry.EndExclusive(); }
  } section{registry};
  // One record for the whole scan: a new clone inherits the last style read.
  MyData data(registry);
  bool made = false;
  for (int slot = 0; slot < kCloneSlots && !made; ++slot) {
    const std::string name = CloneName(slot);
    // A slot the store could not answer for may be taken: it is passed
    // over, never written.
    ProfileRead found = ProfileRead::kStoreFailed;
    data.ReadStyle(name, &found);
    if (found != ProfileRead::kNoProfile) continue;
    if (data.WriteStyle(name)) {
      std::memcpy(buffer, name.c_str(), name.size() + 1);
      made = true;
    }
  }
  return made;
}

void ReleaseClone(Registry& registry, const char* command_name) {
  MyData data(registry);
  data.DeleteProfile(command_name != nullptr ? command_name : "");
}

}  // namespace limesifter
