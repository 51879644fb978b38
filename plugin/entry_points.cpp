#include "plugin/entry_points.h"

#include <cstring>

#include "core/command_identity.h"
#include "core/ports/module_resources.h"
#include "core/ports/platform.h"

namespace limesifter {
namespace {

// True when the first bytes of `name` are PluginName (a null name is empty).
bool IsOwnCommandName(const char* name) {
  if (name == nullptr) return false;
  // PluginName is ASCII, so a byte-wise prefix test is the multibyte
  // comparison of the name's first bytes.
  return std::strncmp(name, PluginName, std::strlen(PluginName)) == 0;
}

}  // namespace

std::int32_t EnumerateCommands(char* buffer, std::int32_t buffer_size,
                               std::int32_t* length) {
  const auto title_length = static_cast<std::int32_t>(std::strlen(CommandTitle));
  const std::int32_t required =
      title_length + static_cast<std::int32_t>(std::strlen(PluginName)) + 1;
  if (length != nullptr) *length = required;
  if (buffer == nullptr || buffer_size < required) return 0;
  std::memcpy(buffer, CommandTitle, title_length + 1);
  if (length != nullptr) *length = title_length;
  return 1;
}

void* GetCommandIcon(Platform& platform, const char* name,
                     std::int32_t size_flag) {
  if (!IsOwnCommandName(name)) return nullptr;
  return platform.module.LoadCommandIcon(size_flag != 0);
}

}  // namespace limesifter
