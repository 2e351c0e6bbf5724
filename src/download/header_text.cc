#include "download/header_text.h"

#include <limits>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// From `from` to the next line end, or to the end of the text.
std::string_view restOfLine(std::string_view text, std::size_t from) {
  if (from >= text.size()) return {};
  const std::size_t end = text.find(kLineEnd, from);
  return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

}  // namespace

std::int64_t parseLeadingInt64(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  std::int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (value > (kMax - digit) / 10) return negative ? -kMax : kMax;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

std::int64_t lengthFromHeaders(std::string_view headers) {
  constexpr std::string_view kRange = "Content-Range:";
  constexpr std::string_view kLength = "Content-Length:";
  if (const std::size_t range = headers.find(kRange); range != std::string_view::npos) {
    const std::size_t slash = headers.find('/', range + kRange.size());
    return slash == std::string_view::npos ? 0 : parseLeadingInt64(headers.substr(slash + 1));
  }
  if (const std::size_t length = headers.find(kLength); length != std::string_view::npos) {
    return parseLeadingInt64(headers.substr(length + kLength.size()));
  }
  return 0;
}

std::optional<std::string> findLocation(std::string_view headers) {
  constexpr std::string_view kName = "Location:";
  const std::size_t at = headers.find(kName);
  if (at == std::string_view::npos) return std::nullopt;
  return std::string(restOfLine(headers, at + kName.size() + 1));
}

std::optional<CdnCacheStatus> findCdnCacheStatus(std::string_view headers) {
  constexpr std::string_view kStatus = "CF-Cache-Status:";
  constexpr std::string_view kRay = "CF-RAY:";
  const std::size_t status = headers.find(kStatus);
  const std::size_t ray = headers.find(kRay);
  if (status == std::string_view::npos || ray == std::string_view::npos) return std::nullopt;
  const std::size_t valueStart = ray + kRay.size();
  const std::string_view rayValue = restOfLine(headers, valueStart);
  const std::size_t dash = rayValue.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return CdnCacheStatus{std::string(restOfLine(headers, status + kStatus.size())),
                        std::string(rayValue.substr(dash + 1))};
}
