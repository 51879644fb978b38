/*
 * Turns an embedded palette-based icon into RGBA pixels. DecodeIco checks the directory and the
 * bitmap header, then expands palette indices and the transparency mask row by row; CommandIcon
 * runs it once, derives the small size with ScaleDown and keeps both results in statics. The
 * records it returns only point at those pixels, so the pixels must stay in place.
 */
#include "platform/posix/ico_decoder.h"

#include <cstring>

namespace limesifter::posix {

// The module's copy of resources/command_icon.ico, generated at build time.
extern const std::uint8_t kCommandIconIco[];
extern const std::size_t kCommandIconIcoSize;

namespace {

std::uint32_t Read32(const std::uint8_t* p) {
  // The top byte is made unsigned first: shifted as an int, a value of 0x80 or more would run into
  // the sign bit.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t Read16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

NativeIcon Record(const std::optional<IconPixels>& pixels) {
  NativeIcon record;
  if (pixels) {
    record.width = pixels->width;
    record.height = pixels->height;
    record.rgba = pixels->rgba.data();
  }
  return record;
}

}  // namespace

std::optional<IconPixels> DecodeIco(const std::uint8_t* data,
                                    std::size_t size) {
  // 22 bytes are the 6-byte file header plus one 16-byte directory entry, the part read before any
  // offset is followed.
  if (size < 22 || Read16(data) != 0 || Read16(data + 2) != 1 ||
      Read16(data + 4) < 1) {
    return std::nullopt;
  }
  const std::uint32_t image_size = Read32(data + 6 + 8);
  const std::uint32_t offset = Read32(data + 6 + 12);
  // Testing offset first keeps size - offset from wrapping below zero; the 40-byte minimum covers
  // the header fields read next.
  if (offset > size || image_size > size - offset || image_size < 40) {
    return std::nullopt;
  }
  const std::uint8_t* bmp = data + offset;
  const std::int32_t width = static_cast<std::int32_t>(Read32(bmp + 4));
  // The stored height counts colour rows and mask rows together, so 64 means a 32-row image.
  const std::int32_t height = static_cast<std::int32_t>(Read32(bmp + 8)) / 2;
  const int bits = Read16(bmp + 14);
  const std::uint32_t header = Read32(bmp);
  if (width <= 0 || width > 256 || height <= 0 || height > 256 ||
      Read32(bmp + 16) != 0 || (bits != 1 && bits != 4 && bits != 8)) {
    return std::nullopt;
  }
  std::uint32_t colours = Read32(bmp + 32);
  if (colours == 0) colours = 1u << bits;
  // Rows are padded to 4 bytes: 32 pixels at 4 bits take 16 bytes of colour and 4 bytes of mask.
  const std::size_t xor_stride = ((width * bits + 31) / 32) * 4;
  const std::size_t and_stride = ((width + 31) / 32) * 4;
  const std::size_t palette_at = header;
  const std::size_t xor_at = palette_at + colours * 4;
  const std::size_t and_at = xor_at + xor_stride * height;
  if (and_at + and_stride * height > image_size) return std::nullopt;

  IconPixels icon;
  icon.width = width;
  icon.height = height;
  icon.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* xor_row = bmp + xor_at + (height - 1 - y) * xor_stride;
    const std::uint8_t* and_row = bmp + and_at + (height - 1 - y) * and_stride;
    for (int x = 0; x < width; ++x) {
      int bit_offset = x * bits;
      // The leftmost pixel sits in the highest bits: at 4 bits, x = 1 gives bit_offset 4 and shift
      // 0, the low half of byte 0.
      unsigned index = (xor_row[bit_offset / 8] >> (8 - bits - bit_offset % 8)) &
                       ((1u << bits) - 1);
      if (index >= colours) index = 0;
      const std::uint8_t* entry = bmp + palette_at + index * 4;  // B, G, R, 0
      bool transparent = (and_row[x / 8] >> (7 - x % 8)) & 1;
      std::uint8_t* out = &icon.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      out[0] = entry[2];
      out[1] = entry[1];
      out[2] = entry[0];
      out[3] = transparent ? 0 : 255;
    }
  }
  return icon;
}

IconPixels ScaleDown(const IconPixels& icon, int width, int height) {
  IconPixels scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  // 32 to 16 gives a factor of 2, so blocks of 2 x 2 are averaged; each factor must be at least 1,
  // since their product is a divisor below.
  const int fx = icon.width / width;
  const int fy = icon.height / height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned sum[3] = {0, 0, 0};
      unsigned alpha = 0;
      for (int dy = 0; dy < fy; ++dy) {
        for (int dx = 0; dx < fx; ++dx) {
          const std::uint8_t* p =
              &icon.rgba[((static_cast<std::size_t>(y) * fy + dy) * icon.width +
                          x * fx + dx) * 4];
          // Weighting by alpha keeps hidden colours from bleeding in: one opaque red pixel and
          // three transparent ones give red 65025 / 255 = 255 and alpha 255 / 4 = 63.
          for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3];
          alpha += p[3];
        }
      }
      std::uint8_t* out = &scaled.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        out[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(sum[c] / alpha);
      }
      out[3] = static_cast<std::uint8_t>(alpha / (fx * fy));
    }
  }
  return scaled;
}

const NativeIcon* CommandIcon(bool standard_size) {
  static const std::optional<IconPixels> standard =
      DecodeIco(kCommandIconIco, kCommandIconIcoSize);
  static const std::optional<IconPixels> small =
      standard ? std::optional<IconPixels>(ScaleDown(*standard, 16, 16))
               : std::nullopt;
  // The records handed out point into the pixels above.
  static const NativeIcon standard_record = Record(standard);
  static const NativeIcon small_record = Record(small);
  const NativeIcon& record = standard_size ? standard_record : small_record;
  return record.rgba != nullptr ? &record : nullptr;
}

}  // namespace limesifter::posix
