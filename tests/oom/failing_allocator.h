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

// While one lives, this thread's allocations neither count nor fail: the
// test doubles' own, which stand for the system's memory, not the plug-in's.
class Untouched {
 public:
  Untouched();
  ~Untouched();
  Untouched(const Untouched&) = delete;
  Untouched& operator=(const Untouched&) = delete;
};

}  // namespace limesifter::testing::oom
