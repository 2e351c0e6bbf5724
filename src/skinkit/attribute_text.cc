/*
 * Turns attribute strings into colours, numbers, rectangles, flags and name/value pairs without
 * throwing on malformed input: a bad colour gives nullopt, a bad number its fallback, a bad list
 * the pairs read so far. The number parser underlies rectangles, and sizes are read as rectangles.
 */
#include "skinkit/attribute_text.h"

#include <cctype>
#include <charconv>

namespace skinkit {
namespace {

std::string_view trim(std::string_view t) {
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
  return t;
}

}  // namespace

std::optional<Argb> parseColor(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '#') {
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  }
  // Eight hex digits fill the 32 bits exactly, so this limit also rules out overflow.
  if (text.empty() || text.size() > 8) return std::nullopt;
  Argb value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // "#FF8000" has six digits and becomes 0xFFFF8000; "#80FF8000" has eight and keeps its own
  // alpha, 0x80.
  if (text.size() <= 6) value |= 0xFF000000u;
  return value;
}

// Reads the leading number and ignores what follows, so "12px" gives 12. No digits, or a value too
// large for int, gives the fallback. The plus sign is stripped because from_chars does not accept
// one.
int parseInt(std::string_view text, int fallback) {
  text = trim(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end == text.data()) return fallback;
  return value;
}

Rect parseRect(std::string_view text) {
  int values[4] = {0, 0, 0, 0};
  // For "4,4" the first pass stores 4 and cuts the text to "4", the second stores 4 and finds no
  // comma, leaving {4, 4, 0, 0}.
  for (int i = 0; i < 4 && !text.empty(); ++i) {
    std::size_t comma = text.find(',');
    values[i] = parseInt(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return {values[0], values[1], values[2], values[3]};
}

Size parseSize(std::string_view text) {
  Rect r = parseRect(text);
  return {r.left, r.top};
}

bool parseBool(std::string_view text) {
  text = trim(text);
  return equalsIgnoreCase(text, "true") || text == "1";
}

std::vector<std::pair<std::string, std::string>> parseAttributeList(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (true) {
    text = trim(text);
    std::size_t eq = text.find('=');
    if (text.empty() || eq == std::string_view::npos) break;
    std::string name(trim(text.substr(0, eq)));
    text.remove_prefix(eq + 1);
    text = trim(text);
    if (text.empty() || (text.front() != '"' && text.front() != '\'')) break;
    char quote = text.front();
    std::size_t close = text.find(quote, 1);
    if (close == std::string_view::npos) break;
    // The value is kept exactly as quoted, spaces included, and may contain the other kind of
    // quote.
    pairs.emplace_back(std::move(name), std::string(text.substr(1, close - 1)));
    text.remove_prefix(close + 1);
  }
  return pairs;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The cast matters: tolower is undefined for negative char values other than EOF.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string toLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace skinkit
