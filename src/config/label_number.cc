/*
 * Parses decimal text into 32-bit or 64-bit integers through one template, clamping at the type's
 * limits instead of overflowing.
 */
#include "config/label_number.h"

#include <limits>

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

template <typename Number>
Number parseClamped(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && isBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

  // Accumulated as a negative number so that the type's minimum fits too.
  constexpr Number kMin = std::numeric_limits<Number>::min();
  Number value = 0;
  bool overflow = false;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    const Number digit = text[at] - '0';
    // Tests before multiplying, so the step below cannot overflow. For a 32-bit int at -214748364,
    // digit 8 passes and reaches the minimum; digit 9 makes the bound -214748363 and stops.
    if (value < (kMin + digit) / 10) {
      overflow = true;
      break;
    }
    value = value * 10 - digit;
  }
  if (overflow) return negative ? kMin : std::numeric_limits<Number>::max();
  if (negative) return value;
  // The minimum has no positive counterpart, so "2147483648" as int becomes 2147483647.
  return value == kMin ? std::numeric_limits<Number>::max() : -value;
}

}  // namespace

int parseLabelInt(std::string_view text) { return parseClamped<int>(text); }

std::int64_t parseLabelInt64(std::string_view text) { return parseClamped<std::int64_t>(text); }
