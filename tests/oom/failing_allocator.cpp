/*
 * Routes operator new in all its forms, and the wrapped malloc, calloc and realloc, through one
 * per-thread decision, ShouldFail, before any memory is taken. FailAllocation arms it with a fresh
 * count, Disarm stops it, and a Paused scope suspends it in between. Plain operator new calls the
 * real malloc directly, since going through the wrapped one would count one allocation twice.
 */
#include "tests/oom/failing_allocator.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// The real allocator behind the linker's wrapping (-Wl,--wrap=malloc ...).
extern "C" {
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* pointer, std::size_t size);
}

namespace limesifter::testing::oom {
namespace {

// One thread runs the exports; these are its counters.
thread_local bool armed = false;
thread_local int paused = 0;
thread_local std::uint64_t counted = 0;
thread_local std::uint64_t fail_at = 0;
thread_local bool reached = false;

// Counts one allocation; true when it is the one to fail.
bool ShouldFail() {
  if (!armed || paused > 0) return false;
  // The count runs on past the failure, so equality holds once per arming: with fail_at 2, three
  // calls count 1, 2 and 3 and only the second fails. A fail_at of 0 matches nothing and merely
  // counts.
  if (++counted != fail_at) return false;
  reached = true;
  return true;
}

void* Allocate(std::size_t size) {
  if (ShouldFail()) return nullptr;
  // malloc(0) may answer null, which operator new would take for a failure, so a zero size asks
  // for one byte.
  return __real_malloc(size == 0 ? 1 : size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (ShouldFail()) return nullptr;
  const std::size_t align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become 35 / 16 * 16 = 32.
  const std::size_t rounded = (size + align - 1) / align * align;
  return std::aligned_alloc(align, rounded == 0 ? align : rounded);
}

}  // namespace

void FailAllocation(std::uint64_t nth) {
  counted = 0;
  fail_at = nth;
  reached = false;
  armed = true;
}

// The count and the reached flag stay readable until the next FailAllocation.
void Disarm() { armed = false; }
std::uint64_t AllocationsCounted() { return counted; }
bool FailureReached() { return reached; }

Paused::Paused() { ++paused; }
Paused::~Paused() { --paused; }

}  // namespace limesifter::testing::oom

using limesifter::testing::oom::Allocate;
using limesifter::testing::oom::AllocateAligned;

extern "C" {
void* __wrap_malloc(std::size_t size) {
  if (limesifter::testing::oom::ShouldFail()) {
    // On POSIX a failing malloc sets errno, so the refusal does too.
    errno = ENOMEM;
    return nullptr;
  }
  return __real_malloc(size);
}
void* __wrap_calloc(std::size_t count, std::size_t size) {
  if (limesifter::testing::oom::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_calloc(count, size);
}
void* __wrap_realloc(void* pointer, std::size_t size) {
  // Refusing before the real call leaves the old block valid and still the caller's, as after a
  // genuine realloc failure.
  if (limesifter::testing::oom::ShouldFail()) {
    errno = ENOMEM;
    return nullptr;
  }
  return __real_realloc(pointer, size);
}
}

void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* p = AllocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  if (void* p = AllocateAligned(size, alignment)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t&) noexcept {
  return AllocateAligned(size, alignment);
}

// Memory from malloc and from aligned_alloc alike goes back through free, so every form of delete
// can share it.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t,
                       const std::nothrow_t&) noexcept {
  std::free(p);
}
