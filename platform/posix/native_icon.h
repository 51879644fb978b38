// The command icon of the native build: icon 3000 decoded from the module's
// embedded .ico into straight RGBA pixels, at 32 x 32 or scaled to 16 x 16.
// PLG_GetCommandIcon hands out a pointer to one of the two; they live as long
// as the module, like a shared icon resource.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace limesifter::posix {

struct NativeIcon {
  static constexpr std::uint32_t kMagic = 0x4E434931;  // "1ICN"
  std::uint32_t magic = kMagic;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Row-major from the top, 4 bytes per pixel: red, green, blue, alpha.
  std::vector<std::uint8_t> rgba;
};

// Decodes the first image of an .ico holding an uncompressed 1/4/8-bit
// image with its transparency mask.
std::optional<NativeIcon> DecodeIco(const std::uint8_t* data, std::size_t size);

// Box-filter scaling by a whole factor, with alpha-weighted colours.
NativeIcon ScaleDown(const NativeIcon& icon, int width, int height);

// Icon 3000 at 32 x 32 (standard) or 16 x 16; null when it cannot be decoded.
const NativeIcon* CommandIcon(bool standard_size);

}  // namespace limesifter::posix
