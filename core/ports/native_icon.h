// The command icon as the native module hands it out from PLG_GetCommandIcon
// (the Windows module hands out an HICON instead): a plain record, without
// anything of C++ that one side could lay out differently from the other,
// which the module fills and the host reads. It lives as long as the module.
#pragma once

#include <cstdint>

namespace limesifter {

struct NativeIcon {
  static constexpr std::uint32_t kMagic = 0x4E434931;  // "1ICN"
  std::uint32_t magic = kMagic;
  std::int32_t width = 0;
  std::int32_t height = 0;
  // width * height * 4 bytes, rows from the top: red, green, blue, alpha.
  const std::uint8_t* rgba = nullptr;
};

}  // namespace limesifter
