#include "plugin/exports.h"

#include "plugin/execute_command.h"
#include "plugin/platform.h"

// Nothing may leave an export but its answer: an exception from the standard
// library (out of memory) ends the call quietly.

extern "C" std::int32_t PLG_CALL
PLG_ExecuteCommand(const limesifter::PluginCommandArgs* args) {
  try {
    if (args != nullptr) {
      limesifter::ExecuteCommand(limesifter::CurrentPlatform(), *args);
    }
  } catch (...) {
  }
  return 1;
}
