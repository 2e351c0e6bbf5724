/*
 * Pins how label text becomes a number, in a 32-bit and a 64-bit variant: leading blanks and one
 * sign are accepted, reading stops at the first character that is not an ASCII digit, and text
 * without a number gives 0.
 */
#include "config/label_number.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// Out-of-range values clamp to the nearest limit instead of wrapping: 2147483648 gives 2147483647.
TEST(LabelNumber, ReadsLikeAtol) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"327", 327},          {"  42", 42},       {"\t\n 7", 7},        {"+15", 15},
      {"-3", -3},            {"12abc", 12},      {"1 2", 1},           {"abc", 0},
      {"", 0},               {"-", 0},           {"+-1", 0},           {" - 1", 0},
      {"0x1F", 0},           {"007", 7},         {"3.9", 3},           {"١٢", 0},
      {"2147483647", std::numeric_limits<int>::max()},
      {"2147483648", std::numeric_limits<int>::max()},
      {"-2147483648", std::numeric_limits<int>::min()},
      {"-99999999999999999999", std::numeric_limits<int>::min()},
  };
  // The quotes make blanks and the empty string visible in a failure message.
  for (const auto& c : cases) EXPECT_EQ(parseLabelInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(LabelNumber, FileSizesBeyondTwoGigabytes) {
  // 5 * 1024^3 bytes, which a 32-bit int cannot hold.
  EXPECT_EQ(parseLabelInt64("5368709120"), 5368709120LL);
  EXPECT_EQ(parseLabelInt64(" 2147483648 "), 2147483648LL);
  EXPECT_EQ(parseLabelInt64("9223372036854775807"), std::numeric_limits<std::int64_t>::max());
  // One past the maximum clamps to it, while the minimum below is still exactly representable.
  EXPECT_EQ(parseLabelInt64("9223372036854775808"), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(parseLabelInt64("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(parseLabelInt64(""), 0);
}

}  // namespace
