/*
 * Writes a native icon as an RGBA PNG file with libpng's simplified API, after checking the icon's
 * magic number.
 */
#include <png.h>

#include <cstdio>

#include "core/ports/native_icon.h"
#include "host/host_commands.h"

namespace limesifter::host {

bool SaveIconAsPng(void* icon, const std::string& path, std::string* error) {
  const auto* native = static_cast<const NativeIcon*>(icon);
  // The pointer arrives untyped, so the magic is compared before size or pixels are used.
  if (native->magic != NativeIcon::kMagic) {
    *error = "the plug-in's icon is not a native icon";
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(native->width);
  image.height = static_cast<png_uint_32>(native->height);
  image.format = PNG_FORMAT_RGBA;
  // The stride is in bytes, four to a pixel: a width of 32 gives rows of 128.
  if (!png_image_write_to_file(&image, path.c_str(), 0, native->rgba,
                               native->width * 4, nullptr)) {
    *error = "cannot write " + path + ": " + image.message;
    return false;
  }
  return true;
}

}  // namespace limesifter::host
