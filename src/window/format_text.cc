/*
 * Puts one number or text into a format string that is only known at run time. A shared scanner
 * copies ordinary text, finds the first conversion with an accepted letter and hands it to a fill
 * function; for numbers that calls snprintf with just this piece, for text it returns the value as
 * it is.
 */
#include "window/format_text.h"

#include <cctype>
#include <cstdio>

namespace window {
namespace {

// Fills the first conversion (flags, width, precision, then a letter of `letters`) through
// `fill`, which gets the conversion as written.
template <class Fill>
std::string formatFirst(std::string_view format, std::string_view letters, Fill fill) {
  std::string out;
  bool used = false;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // i stays on the percent sign while j looks ahead, so a rejected conversion is copied from "%"
    // on as ordinary text.
    std::size_t j = i + 1;
    while (j < format.size() && std::string_view("-+ #0").find(format[j]) != std::string_view::npos) ++j;
    // Two digits at most are taken; in "%100f" the third one fails the letter test and the
    // conversion stays as written.
    std::size_t digits = 0;
    while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && digits < 2) ++j, ++digits;
    if (j < format.size() && format[j] == '.') {
      ++j;
      digits = 0;
      while (j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])) && digits < 2) ++j, ++digits;
    }
    if (!used && j < format.size() && letters.find(format[j]) != std::string_view::npos) {
      // In "%.1fGB" i is 0 and j stops at 3, so the piece passed on is "%.1f".
      out += fill(std::string(format.substr(i, j - i + 1)));
      used = true;
      i = j;
      continue;
    }
    out += '%';
  }
  return out;
}

}  // namespace

std::string formatWithNumber(std::string_view format, double value) {
  return formatFirst(format, "fFeEgG", [value](const std::string& conversion) {
    char buffer[128];
    // snprintf cuts a longer result to fit the buffer.
    std::snprintf(buffer, sizeof buffer, conversion.c_str(), value);
    return std::string(buffer);
  });
}

std::string formatWithText(std::string_view format, std::string_view value) {
  return formatFirst(format, "s", [value](const std::string&) { return std::string(value); });
}

}  // namespace window
