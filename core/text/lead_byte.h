// The one test of code page 932's double-byte characters.
#pragma once

namespace limesifter {

// Lead bytes 0x81 to 0x9F and 0xE0 to 0xFC begin a double-byte character.
inline bool IsCp932LeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace limesifter
