// What a run of a command-line host leaves for the sweep to read, on either
// build: the fault list it is given, the message lines it writes to
// standard error and the stand-in library's trace.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tests/sweep/sweep_run.h"

namespace limesifter::testing {

// LIMESIFTER_STANDIN_FAULTS for the fault: a persistent one names each call
// from its first on, this many of them.
constexpr std::uint64_t kPersistentCallsNamed = 200;
std::string FaultList(const PlannedFault& fault);

// "LimeSifter: <text>" lines, or "<document>: LimeSifter: <text>", into
// outcome.messages, each text converted from UTF-8 to code page 932 by
// `to_cp932`; other lines are left-overs.
void ReadMessageLines(const std::string& err,
                      const std::function<std::string(const std::string&)>& to_cp932,
                      RunOutcome& outcome);

// What the host's exit status must be after these messages: 1 when one
// told of a failure (any but "Done." and the missing profile's), else 0.
int ExpectedExitStatus(const RunOutcome& outcome);

// The trace's call lines into outcome.calls, its open-at-exit lines into
// outcome.open_at_end.
void ReadTrace(const std::string& trace, RunOutcome& outcome);

// A persistent fault whose list ran out before the run did is a left-over.
void CheckFaultListSufficed(const std::optional<PlannedFault>& fault,
                            RunOutcome& outcome);

}  // namespace limesifter::testing
