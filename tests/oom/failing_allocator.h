// The executable's own allocation functions: operator new and delete in all
// their forms, and malloc, calloc and realloc of the code linked into it (the
// linker wraps them). Armed, they count every allocation on the calling
// thread and fail the chosen one: new throws std::bad_alloc (the nothrow
// forms answer null), malloc answers null.
#pragma once

#include <cstdint>

namespace limesifter::testing::oom {

// From now on the `nth` allocation (counted from 1) fails, and only it.
void FailAllocation(std::uint64_t nth);
// Counting and failing stop.
void Disarm();
// Allocations counted since FailAllocation, the failed one included.
std::uint64_t AllocationsCounted();
// Whether the chosen allocation was reached (and failed).
bool FailureReached();

// While one lives, the failing allocator is paused: this thread's
// allocations neither count nor fail. For the test's fakes, whose memory
// stands for the system's, not the plug-in's. Scopes nest.
class Paused {
 public:
  Paused();
  ~Paused();
  Paused(const Paused&) = delete;
  Paused& operator=(const Paused&) = delete;
};

}  // namespace limesifter::testing::oom
