/*
 * Reads the header text of HTTP answers, which may hold one block for each hop of a redirect
 * chain. responseBlocks cuts the text at its status lines; the length and the validator then come
 * from the last block, the redirect target from the first redirect that names one, and the cache
 * status from a search of the whole text. Results of type string_view point into the caller's text
 * and must not outlive it.
 */
#include "download/header_text.h"

#include <cctype>
#include <limits>

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// From `from` to the next line end, or to the end of the text.
std::string_view restOfLine(std::string_view text, std::size_t from) {
  // substr throws when its start lies past the end of the text, so that case ends here.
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
    // Checked before the digit is added, so the sum cannot overflow: after 922337203685477580 a
    // digit 7 still fits, while an 8 gives the maximum. A negative number stops at minus that
    // maximum, one above the type's lowest value.
    if (value > (kMax - digit) / 10) return negative ? -kMax : kMax;
    value = value * 10 + digit;
  }
  return negative ? -value : value;
}

namespace {

bool sameTextIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// `at` must not pass the text's end, or compare throws; a text shorter than the prefix just
// compares unequal.
bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// Text without a status line is taken whole, so bare header lines still give their values.
std::string_view lastBlock(std::string_view headers) {
  const auto blocks = responseBlocks(headers);
  return blocks.empty() ? headers : blocks.back();
}

}  // namespace

// Text before the first status line belongs to no block. A block runs up to the next status line,
// so the blank line after its headers stays in it.
std::vector<std::string_view> responseBlocks(std::string_view headers) {
  std::vector<std::size_t> starts;
  for (std::size_t line = 0; line < headers.size();) {
    if (startsWith(headers, line, "HTTP/")) starts.push_back(line);
    const std::size_t end = headers.find('\n', line);
    if (end == std::string_view::npos) break;
    line = end + 1;
  }
  std::vector<std::string_view> blocks;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : headers.size();
    blocks.push_back(headers.substr(starts[i], end - starts[i]));
  }
  return blocks;
}

int responseStatus(std::string_view block) {
  if (!startsWith(block, 0, "HTTP/")) return 0;
  const std::size_t blank = block.find(' ');
  const std::size_t lineEnd = block.find('\n');
  // Without a line end lineEnd is npos, the largest value, so a lone status line passes; a blank
  // found only on a later line does not count.
  if (blank == std::string_view::npos || blank > lineEnd) return 0;
  return static_cast<int>(parseLeadingInt64(block.substr(blank + 1, 3)));
}

std::optional<std::string_view> headerValue(std::string_view block, std::string_view name) {
  for (std::size_t line = 0; line < block.size();) {
    std::size_t end = block.find('\n', line);
    if (end == std::string_view::npos) end = block.size();
    std::string_view text = block.substr(line, end - line);
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    // Only the first colon splits the line, so a value such as a URL keeps its own.
    const std::size_t colon = text.find(':');
    if (colon != std::string_view::npos && sameTextIgnoringCase(text.substr(0, colon), name)) {
      std::string_view value = text.substr(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      return value;
    }
    line = end + 1;
  }
  return std::nullopt;
}

std::optional<ContentRange> parseContentRange(std::string_view value) {
  if (const std::size_t colon = value.find(':'); colon != std::string_view::npos) value = value.substr(colon + 1);
  while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
  if (!sameTextIgnoringCase(value.substr(0, 6), "bytes ")) return std::nullopt;
  value.remove_prefix(6);
  const std::size_t slash = value.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  ContentRange range;
  if (value.front() >= '0' && value.front() <= '9') range.first = parseLeadingInt64(value);
  // A dash before the slash puts dash + 1 at the slash at the latest, so the read stays inside the
  // value; without a dash, npos fails the comparison.
  if (const std::size_t dash = value.find('-'); dash < slash && value[dash + 1] >= '0' && value[dash + 1] <= '9') {
    range.last = parseLeadingInt64(value.substr(dash + 1));
  }
  const std::string_view total = value.substr(slash + 1);
  if (!total.empty() && total.front() >= '0' && total.front() <= '9') range.total = parseLeadingInt64(total);
  return range;
}

std::int64_t lengthFromHeaders(std::string_view headers) {
  const std::string_view block = lastBlock(headers);
  if (const auto range = headerValue(block, "Content-Range")) {
    const auto parsed = parseContentRange(*range);
    // An unknown total gives 0 instead of falling back to Content-Length, which beside a range
    // counts the part sent and not the file.
    return parsed && parsed->total > 0 ? parsed->total : 0;
  }
  if (const auto length = headerValue(block, "Content-Length")) return parseLeadingInt64(*length);
  return 0;
}

std::optional<std::string> findLocation(std::string_view headers) {
  for (const std::string_view block : responseBlocks(headers)) {
    const int status = responseStatus(block);
    if (status < 300 || status > 399) continue;
    if (const auto location = headerValue(block, "Location")) return std::string(*location);
  }
  return std::nullopt;
}

std::string validatorFromHeaders(std::string_view headers) {
  const std::string_view block = lastBlock(headers);
  // An empty ETag counts as none, so Last-Modified still gets its chance.
  if (const auto etag = headerValue(block, "ETag"); etag && !etag->empty()) return std::string(*etag);
  if (const auto modified = headerValue(block, "Last-Modified")) return std::string(*modified);
  return {};
}

std::optional<CdnCacheStatus> findCdnCacheStatus(std::string_view headers) {
  constexpr std::string_view kStatus = "CF-Cache-Status:";
  constexpr std::string_view kRay = "CF-RAY:";
  const std::size_t status = headers.find(kStatus);
  const std::size_t ray = headers.find(kRay);
  if (status == std::string_view::npos || ray == std::string_view::npos) return std::nullopt;
  // The search starts after the name, whose own "-" would otherwise be found first: "CF-RAY:
  // 7d1c-FRA" gives "FRA".
  const std::size_t valueStart = ray + kRay.size();
  const std::string_view rayValue = restOfLine(headers, valueStart);
  const std::size_t dash = rayValue.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  return CdnCacheStatus{std::string(restOfLine(headers, status + kStatus.size())),
                        std::string(rayValue.substr(dash + 1))};
}
