// The command's identity towards the host and the user: its names, the name
// of what it writes and the bits of its option.
#pragma once

#include <cstdint>

namespace limesifter {

// The display name; the only command name handed to the host.
inline constexpr char CommandTitle[] = "ライムシフター";
// The internal name: registry key, clone-name prefix, icon test.
inline constexpr char PluginName[] = "LimeSifter";

// Suffix of the output document's name: "<folder><base name>-抽出.xdw".
inline constexpr char kOutputSuffix[] = "-抽出.xdw";

// Bit 0 of a profile's style: the marker notes are removed from the output.
constexpr std::uint32_t STYLE_OMIT_MARKERS = 1u << 0;

}  // namespace limesifter
