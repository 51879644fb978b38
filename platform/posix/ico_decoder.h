// The command icon of the native build: icon 3000 decoded from the module's
// embedded .ico into straight RGBA pixels, at 32 x 32 or scaled to 16 x 16.
// PLG_GetCommandIcon hands out a NativeIcon of one of the two; they live as
// long as the module, like a shared icon resource.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/ports/native_icon.h"

namespace limesifter::posix {

struct IconPixels {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Row-major from the top, 4 bytes per pixel: red, green, blue, alpha.
  std::vector<std::uint8_t> rgba;
};

// Decodes the first image of an .ico holding an uncompressed 1/4/8-bit
// image with its transparency mask.
std::optional<IconPixels> DecodeIco(const std::uint8_t* data, std::size_t size);

// Box-filter scaling by a whole factor, with alpha-weighted colours.
IconPixels ScaleDown(const IconPixels& icon, int width, int height);

// Icon 3000 at 32 x 32 (standard) or 16 x 16; null when it cannot be decoded.
const NativeIcon* CommandIcon(bool standard_size);

}  // namespace limesifter::posix
