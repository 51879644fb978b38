// The command's identity towards the host.
#pragma once

namespace limesifter {

// The display name; the only command name handed to the host.
inline constexpr char CommandTitle[] = "ライムシフター";
// The internal name: registry key, clone-name prefix, icon test.
inline constexpr char PluginName[] = "LimeSifter";

}  // namespace limesifter
