// The files and folders that a run has on disk only for a while, told to the
// native host: when the process exports the two C functions named here (the
// command-line host does; other hosts do not), the module's private
// temporary folder and every file the stand-in library is still writing are
// told to it as they are made and as they go or are kept. The host removes
// whatever it still holds should it have to end at once, from a signal
// handler (a second signal during a run). Names are the system's (UTF-8),
// relative to a folder held open or to the current one (AT_FDCWD).
#pragma once

#include <dlfcn.h>
#include <pthread.h>
#include <signal.h>

namespace limesifter::posix {

constexpr char kTemporaryMadeSymbol[] = "limesifter_host_temporary_made";
constexpr char kTemporaryGoneSymbol[] = "limesifter_host_temporary_gone";

enum TemporaryKind : int {
  kTemporaryFile = 0,
  // Private to the run: whatever is in it is ours, and goes with it.
  kTemporaryFolder = 1,
};

using TemporaryMade = void (*)(int folder, const char* name, int kind);
using TemporaryGone = void (*)(int folder, const char* name);

struct HostTemporaries {
  TemporaryMade made;
  TemporaryGone gone;
};

// The host's functions, looked up once (the program's symbols do not change
// while it runs); both null in any other host.
inline const HostTemporaries& TheHostTemporaries() {
  static const HostTemporaries host = [] {
    HostTemporaries found{
        reinterpret_cast<TemporaryMade>(dlsym(RTLD_DEFAULT, kTemporaryMadeSymbol)),
        reinterpret_cast<TemporaryGone>(dlsym(RTLD_DEFAULT, kTemporaryGoneSymbol))};
    if (found.made == nullptr || found.gone == nullptr) found = {};
    return found;
  }();
  return host;
}

// Holds this thread's signals while a temporary entry is made and told to
// the host: a signal between the two would end the process with the entry
// left behind. Only where there is a host to tell.
class TemporaryBeingMade {
 public:
  TemporaryBeingMade() : host_(TheHostTemporaries()) {
    if (host_.made == nullptr) return;
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~TemporaryBeingMade() {
    if (host_.made != nullptr) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  TemporaryBeingMade(const TemporaryBeingMade&) = delete;
  TemporaryBeingMade& operator=(const TemporaryBeingMade&) = delete;

  // The entry now exists.
  void Made(int folder, const char* name, TemporaryKind kind) const {
    if (host_.made != nullptr) host_.made(folder, name, kind);
  }

 private:
  const HostTemporaries& host_;
  sigset_t previous_;
};

// An entry told as made has been removed, or is to stay.
inline void TemporaryGoneOrKept(int folder, const char* name) {
  const HostTemporaries& host = TheHostTemporaries();
  if (host.gone != nullptr) host.gone(folder, name);
}

}  // namespace limesifter::posix
