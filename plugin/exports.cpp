/*
 * Forwards the host's C calls to the C++ functions, supplying the current platform or just its
 * registry where they need one, and answers the remaining questions with constants. It keeps no
 * state of its own between calls.
 */
#include "plugin/exports.h"

#include "plugin/entry_points.h"
#include "plugin/execute_command.h"
#include "core/ports/platform.h"
#include "profile/profile_editing.h"

// Nothing may leave an export but its answer: an exception from the standard
// library (out of memory) ends the call with its failure answer.

using limesifter::CurrentPlatform;

extern "C" {

std::int32_t PLG_CALL PLG_ExecuteCommand(const PluginCommandArgs* args) {
  try {
    // Null arguments and a caught exception also end in the answer 1, so the host cannot tell from
    // it whether files were processed.
    if (args != nullptr) limesifter::ExecuteCommand(CurrentPlatform(), *args);
  } catch (...) {
  }
  return 1;
}

std::int32_t PLG_CALL PLG_EnumerateCommands(char* buffer, std::int32_t size,
                                            std::int32_t* length) {
  // Needs no try block: the function behind it only measures and copies C strings, which throws
  // nothing.
  return limesifter::EnumerateCommands(buffer, size, length);
}

std::int32_t PLG_CALL PLG_Executable(std::int32_t, std::int32_t file_count) {
  return limesifter::Executable(file_count);
}

void* PLG_CALL PLG_GetCommandIcon(const char* name, std::int32_t size_flag) {
  try {
    return limesifter::GetCommandIcon(CurrentPlatform(), name, size_flag);
  } catch (...) {
    // The same answer as for a name that is not this command's.
    return nullptr;
  }
}

// These answers ignore their argument and touch no platform, so they hold in whatever order the
// host asks.
std::int32_t PLG_CALL PLG_Initialize(std::int32_t) { return 1; }
std::int32_t PLG_CALL PLG_Finalize(std::int32_t) { return 1; }
std::int32_t PLG_CALL PLG_CanFinalize(std::int32_t) { return 1; }
std::int32_t PLG_CALL PLG_CanSetProfile(std::int32_t) { return 1; }
std::int32_t PLG_CALL PLG_IsCloningCommand(std::int32_t) { return 1; }
std::int32_t PLG_CALL PLG_RequireFiles(std::int32_t) { return 1; }
std::int32_t PLG_CALL PLG_IsParallel(std::int32_t) { return 0; }

std::int32_t PLG_CALL PLG_SetProfile(const char* command_name) {
  try {
    // The answer stays 1 whether the profile call returns or throws.
    limesifter::SetProfile(CurrentPlatform(), command_name);
  } catch (...) {
  }
  return 1;
}

std::int32_t PLG_CALL PLG_GetNewClone(char* name_buffer, std::int32_t) {
  try {
    // False from GetNewClone and an exception look alike to the host: both give 0.
    return limesifter::GetNewClone(CurrentPlatform().registry, name_buffer) ? 1
                                                                            : 0;
  } catch (...) {
    return 0;
  }
}

std::int32_t PLG_CALL PLG_ReleaseClone(const char* command_name) {
  try {
    limesifter::ReleaseClone(CurrentPlatform().registry, command_name);
  } catch (...) {
  }
  return 1;
}

}  // extern "C"
