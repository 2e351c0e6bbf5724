/*
 * Takes the header apart in steps whose order decides the outcome. Text that is not one
 * well-formed bytes range returns the default Whole decision; only a range that parsed is measured
 * against the body size and can be refused. The ends of a Partial decision lie inside the body.
 */
#include "stage/byte_range.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace stage {
namespace {

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must fill the text, so "12x" fails, as does a value past 64 bits; the caller then
  // serves the whole body.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool startsWithBytesUnit(std::string_view text) {
  static constexpr std::string_view kUnit = "bytes=";
  if (text.size() < kUnit.size()) return false;
  for (std::size_t i = 0; i < kUnit.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != kUnit[i]) return false;
  }
  return true;
}

}  // namespace

RangeDecision decideRange(std::string_view rangeHeader, std::uint64_t bodySize) {
  RangeDecision whole;
  rangeHeader = trim(rangeHeader);
  if (!startsWithBytesUnit(rangeHeader)) return whole;
  const std::string_view ranges = trim(rangeHeader.substr(6));
  if (ranges.find(',') != std::string_view::npos) return whole;
  const std::size_t dash = ranges.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view firstText = trim(ranges.substr(0, dash));
  const std::string_view lastText = trim(ranges.substr(dash + 1));

  RangeDecision refused{RangeDecision::Kind::Unsatisfiable};
  if (firstText.empty()) {
    // A suffix: the last n bytes.
    const auto suffix = number(lastText);
    if (!suffix) return whole;
    if (*suffix == 0 || bodySize == 0) return refused;
    // With 1000 bytes, "bytes=-200" gives 800 to 999 and "bytes=-5000" gives 0 to 999.
    const std::uint64_t count = std::min(*suffix, bodySize);
    return {RangeDecision::Kind::Partial, bodySize - count, bodySize - 1};
  }
  const auto first = number(firstText);
  if (!first) return whole;
  std::uint64_t last = bodySize == 0 ? 0 : bodySize - 1;
  if (!lastText.empty()) {
    const auto asked = number(lastText);
    if (!asked || *asked < *first) return whole;
    last = std::min(*asked, last);
  }
  // An empty body is refused here for any first, so its made-up last of 0 is not returned. With
  // 1000 bytes, "bytes=900-2000" passes as 900 to 999.
  if (*first >= bodySize) return refused;
  return {RangeDecision::Kind::Partial, *first, last};
}

}  // namespace stage
