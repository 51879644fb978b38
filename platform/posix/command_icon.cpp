/*
 * Chooses between two constant records, each built once on first use around an externally defined
 * pixel array, so callers receive a shared pointer they must not free.
 */
#include "platform/posix/command_icon.h"

#include <cstdint>

namespace limesifter::posix {

// Generated at build time (command_icon_pixels.cpp).
extern const std::uint8_t kCommandIcon32Rgba[];
extern const std::uint8_t kCommandIcon16Rgba[];

const NativeIcon* CommandIcon(bool standard_size) {
  static const NativeIcon standard{NativeIcon::kMagic, 32, 32,
                                   kCommandIcon32Rgba};
  static const NativeIcon small{NativeIcon::kMagic, 16, 16, kCommandIcon16Rgba};
  return standard_size ? &standard : &small;
}

}  // namespace limesifter::posix
