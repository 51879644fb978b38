// What a run has on disk for a while, as the module and the stand-in library
// tell the host (core/posix/host_temporaries.h): held in storage made
// beforehand, so that a signal handler can remove it when the host has to
// end at once.
#pragma once

namespace limesifter::host {

// Removes every file still held, then every folder with what is in it.
// Async-signal-safe: system calls on the held names, nothing else.
void RemoveRunTemporaries() noexcept;

}  // namespace limesifter::host
