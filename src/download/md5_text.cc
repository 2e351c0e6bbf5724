/*
 * Reduces a text to one canonical digest spelling, so that two texts compare by plain string
 * equality once both have been read.
 */
#include "download/md5_text.h"

#include <cctype>

std::optional<std::string> md5Reading(std::string_view text) {
  constexpr std::string_view kBlank = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string_view::npos) return std::nullopt;
  text = text.substr(first, text.find_last_not_of(kBlank) - first + 1);
  if (text.size() != 32) return std::nullopt;
  std::string digest;
  for (const char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    digest += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return digest;
}

bool sameMd5Text(std::string_view a, std::string_view b) {
  const auto first = md5Reading(a);
  // The test of first is needed: two unreadable texts give two empty optionals, which compare
  // equal.
  return first && first == md5Reading(b);
}
