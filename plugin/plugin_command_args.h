// The record the host passes to PLG_ExecuteCommand. On 32-bit Windows its
// fields lie at +4 (name), +12 (count) and +16 (paths); elsewhere the same
// fields stand in the same order at the platform's pointer width.
#pragma once

#include <cstddef>
#include <cstdint>

namespace limesifter {

struct PluginCommandArgs {
  std::int32_t unused0;
  const char* commandName;
  std::int32_t unused1;
  std::int32_t fileCount;
  const char* const* filePaths;
};

#if defined(_WIN32) && !defined(_WIN64)
static_assert(offsetof(PluginCommandArgs, commandName) == 4, "name at +4");
static_assert(offsetof(PluginCommandArgs, fileCount) == 12, "count at +12");
static_assert(offsetof(PluginCommandArgs, filePaths) == 16, "paths at +16");
static_assert(sizeof(PluginCommandArgs) == 20, "20 bytes");
#endif

}  // namespace limesifter
