// Saves an icon handle as a PNG: its pixels read back through GDI, written
// by stb_image_write (Debian's libstb-dev, header-only: the Windows build has
// no image library of its own).
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STBI_WRITE_NO_STDIO
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "host/host_commands.h"

namespace limesifter::host {
namespace {

// stb_image_write's callback: the PNG's bytes, as they come, to the file.
void WriteToStream(void* stream, void* data, int size) {
  static_cast<std::ofstream*>(stream)->write(static_cast<const char*>(data),
                                             size);
}

}  // namespace

bool SaveIconAsPng(void* icon, const std::string& path, std::string* error) {
  ICONINFO info{};
  if (!GetIconInfo(static_cast<HICON>(icon), &info)) {
    *error = "the plug-in's icon cannot be read";
    return false;
  }
  BITMAP bitmap{};
  GetObjectA(info.hbmColor, sizeof bitmap, &bitmap);
  const int width = bitmap.bmWidth;
  const int height = bitmap.bmHeight;
  BITMAPINFO request{};
  request.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  request.bmiHeader.biWidth = width;
  request.bmiHeader.biHeight = -height;  // top-down
  request.bmiHeader.biPlanes = 1;
  request.bmiHeader.biBitCount = 32;
  request.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> colour(static_cast<std::size_t>(width) * height * 4);
  std::vector<std::uint8_t> mask(colour.size());
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, info.hbmColor, 0, height, colour.data(), &request, DIB_RGB_COLORS);
  GetDIBits(dc, info.hbmMask, 0, height, mask.data(), &request, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);

  std::vector<std::uint8_t> rgba(colour.size());
  for (std::size_t i = 0; i < colour.size(); i += 4) {
    rgba[i] = colour[i + 2];
    rgba[i + 1] = colour[i + 1];
    rgba[i + 2] = colour[i];
    rgba[i + 3] = mask[i] != 0 ? 0 : 255;  // a set mask bit is transparent
  }
  std::ofstream out(path, std::ios::binary);
  if (!out || !stbi_write_png_to_func(WriteToStream, &out, width, height, 4,
                                      rgba.data(), width * 4) ||
      !out.flush()) {
    *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace limesifter::host
