// The buffers the host may offer EnumerateCommands and what it must answer,
// checked on the core's function and on the built module's export alike.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "core/command_identity.h"

namespace limesifter::testing {

struct EnumerateCase {
  std::int32_t size;    // the size the host says its buffer has
  std::int32_t answer;  // 1: the name was written
  std::int32_t length;  // what comes back through the length
};

// The name takes 14 bytes and its terminator; 25 is the least the command
// asks for.
inline constexpr EnumerateCase kEnumerateCases[] = {
    {25, 1, 14}, {64, 1, 14}, {100, 1, 14}, {24, 0, 25},
    {15, 0, 25}, {0, 0, 25},  {-1, 0, 25},
};

// `enumerate(buffer, size, &length)` for every case: the name in code page
// 932 and its terminator, nothing behind them; a refused buffer untouched.
template <typename Enumerate>
void CheckEnumerateCases(Enumerate enumerate) {
  for (const EnumerateCase& c : kEnumerateCases) {
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    std::int32_t length = -7;
    EXPECT_EQ(enumerate(buffer, c.size, &length), c.answer) << c.size;
    EXPECT_EQ(length, c.length) << c.size;
    if (c.answer == 1) {
      EXPECT_EQ(std::memcmp(buffer, CommandTitle, 15), 0) << c.size;
      EXPECT_EQ(buffer[15], 'x') << c.size << ": bytes behind the terminator stay";
    } else {
      EXPECT_EQ(buffer[0], 'x') << c.size << ": refused buffer untouched";
    }
  }
}

}  // namespace limesifter::testing
