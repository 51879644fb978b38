// The host's questions that need no work: the command's identity, its icon
// and the fixed answers.
#pragma once

#include <cstdint>

namespace limesifter {

struct Platform;

// Required size: both names' lengths plus one (25); stored in *length always.
std::int32_t EnumerateCommands(char* buffer, std::int32_t buffer_size,
                               std::int32_t* length);

void* GetCommandIcon(Platform& platform, const char* name,
                     std::int32_t size_flag);

inline std::int32_t Executable(std::int32_t file_count) {
  return file_count > 0 ? 1 : 0;
}

}  // namespace limesifter
