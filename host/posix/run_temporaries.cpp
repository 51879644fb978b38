#include "host/posix/run_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "core/posix/host_temporaries.h"

namespace limesifter::host {
namespace {

// A run has a private folder and a file or two being written at a time.
constexpr int kSlots = 16;

enum SlotState : int { kFree, kBusy, kHeld };

struct Slot {
  std::atomic<int> state{kFree};
  int folder = AT_FDCWD;
  int kind = posix::kTemporaryFile;
  char name[PATH_MAX] = {};
};
static_assert(std::atomic<int>::is_always_lock_free,
              "a signal handler reads the states");

Slot g_slots[kSlots];

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' &&
         (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The folder is the run's own: everything in it goes, then the folder.
// Entries removed while the listing is read may hide others from it, so it
// is read again from the start until a reading removes nothing.
void RemoveFolder(int parent, const char* name) {
  const int folder =
      ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder >= 0) {
    alignas(dirent64) char listing[4096];
    for (bool removed = true; removed;) {
      removed = false;
      if (::lseek(folder, 0, SEEK_SET) != 0) break;
      const ssize_t size = ::getdents64(folder, listing, sizeof listing);
      for (ssize_t at = 0; at < size;) {
        const auto* entry = reinterpret_cast<const dirent64*>(listing + at);
        at += entry->d_reclen;
        if (IsDotOrDotDot(entry->d_name)) continue;
        if (::unlinkat(folder, entry->d_name, 0) == 0) removed = true;
      }
    }
    ::close(folder);
  }
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

void RemoveRunTemporaries() noexcept {
  for (int kind : {posix::kTemporaryFile, posix::kTemporaryFolder}) {
    for (Slot& slot : g_slots) {
      if (slot.state.load(std::memory_order_acquire) != kHeld ||
          slot.kind != kind) {
        continue;
      }
      if (kind == posix::kTemporaryFile) {
        ::unlinkat(slot.folder, slot.name, 0);
      } else {
        RemoveFolder(slot.folder, slot.name);
      }
    }
  }
}

}  // namespace limesifter::host

// The module and the stand-in library look these up by name in the process.
extern "C" {

// A name too long to hold, or one more than the slots, is not held: the
// plug-in's own cleanup still removes it, a hard end does not.
__attribute__((visibility("default"))) void limesifter_host_temporary_made(
    int folder, const char* name, int kind) {
  using namespace limesifter::host;
  if (name == nullptr) return;
  const std::size_t length = std::strlen(name);
  if (length == 0 || length >= sizeof Slot::name) return;
  for (Slot& slot : g_slots) {
    int expected = kFree;
    if (!slot.state.compare_exchange_strong(expected, kBusy,
                                            std::memory_order_acquire)) {
      continue;
    }
    slot.folder = folder;
    slot.kind = kind;
    std::memcpy(slot.name, name, length + 1);
    slot.state.store(kHeld, std::memory_order_release);
    return;
  }
}

__attribute__((visibility("default"))) void limesifter_host_temporary_gone(
    int folder, const char* name) {
  using namespace limesifter::host;
  if (name == nullptr) return;
  for (Slot& slot : g_slots) {
    if (slot.state.load(std::memory_order_acquire) != kHeld ||
        slot.folder != folder || std::strcmp(slot.name, name) != 0) {
      continue;
    }
    int expected = kHeld;
    if (slot.state.compare_exchange_strong(expected, kBusy,
                                           std::memory_order_acquire)) {
      slot.state.store(kFree, std::memory_order_release);
      return;
    }
  }
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&limesifter_host_temporary_made),
                             limesifter::posix::TemporaryMade>);
static_assert(std::is_same_v<decltype(&limesifter_host_temporary_gone),
                             limesifter::posix::TemporaryGone>);
