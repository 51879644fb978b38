#include "host/run_interruption.h"

namespace limesifter::host {

// The Windows library exports its ten functions and nothing more: Ctrl-C
// ends the host as it always has.
RunInterruption::RunInterruption(const PluginModule&) {}
RunInterruption::~RunInterruption() = default;
int RunInterruption::ExitStatus() const { return 0; }
const char* InterruptedRunStatuses() { return ""; }

}  // namespace limesifter::host
