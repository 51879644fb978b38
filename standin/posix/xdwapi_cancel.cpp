// Natively xdwapi offers the host one function beside the API's ten, found
// with dlsym: a signal handler's way to the library's cancellation. (The
// Windows library exports its ten ordinals and nothing else.)
#include "standin/standin_cancellation.h"

extern "C" __attribute__((visibility("default"))) void
LimeSifterStandinCancel() noexcept {
  limesifter::standin::ProcessCancellation().Request();
}
