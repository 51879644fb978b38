// Signals during a run. Natively every signal whose default action ends the
// process (SIGINT, SIGTERM, SIGHUP, ...; not SIGPIPE, which the host
// ignores, nor those of a fault of its own) becomes the document library's
// cancellation, when the library offers one: every later call fails, a save
// under way is given up, the plug-in's own failure paths close and remove
// what they made, and the host then exits 128 plus the signal's number. A
// second signal ends the host at once, by that signal, after removing what
// the run has on disk for a while (host/posix/run_temporaries.h). A signal
// ignored when the host started stays ignored. Without a library that can
// be cancelled, and on Windows, a signal does what it always does.
#pragma once

#include "host/plugin_module.h"

namespace limesifter::host {

class RunInterruption {
 public:
  // Takes over the signals for as long as it lives.
  explicit RunInterruption(const PluginModule& module);
  ~RunInterruption();
  RunInterruption(const RunInterruption&) = delete;
  RunInterruption& operator=(const RunInterruption&) = delete;

  // 128 plus the number of the first signal that came; 0 when none came.
  int ExitStatus() const;
};

// The exit statuses of an interrupted run, for the run's help: "; 128 ..."
// or "" where there are none.
const char* InterruptedRunStatuses();

}  // namespace limesifter::host
