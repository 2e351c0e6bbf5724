// Reading the header blocks of the length probe and of a ranged answer: the length, the
// redirect target, the validator, the CDN cache status. A header is found by its whole
// name at the start of a line, in any case; a text holding the blocks of a redirect chain
// is read block by block. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A signed decimal number at the start of text: leading blanks skipped, reading stops at
// the first other character; 0 when there is no number. Saturates instead of overflowing.
std::int64_t parseLeadingInt64(std::string_view text);

// The response header blocks of a text, each beginning at its status line ("HTTP/...").
std::vector<std::string_view> responseBlocks(std::string_view headers);
// The status code of a block's status line; 0 when there is none.
int responseStatus(std::string_view block);
// The value of the first header of that name in the block, without leading blanks.
std::optional<std::string_view> headerValue(std::string_view block, std::string_view name);

// From the last answer of the chain: the total of its "Content-Range" (after the "/"),
// else its "Content-Length"; 0 when neither is there.
std::int64_t lengthFromHeaders(std::string_view headers);

// The "Location" of the first redirect (3xx) answer of the chain.
std::optional<std::string> findLocation(std::string_view headers);

// What identifies the file's version in the last answer: its ETag, else its Last-Modified;
// empty when it has neither.
std::string validatorFromHeaders(std::string_view headers);

// One "Content-Range: bytes first-last/total" header line, or its value.
struct ContentRange {
  std::int64_t first = -1;
  std::int64_t last = -1;
  std::int64_t total = -1;
};
std::optional<ContentRange> parseContentRange(std::string_view value);

struct CdnCacheStatus {
  std::string status;    // after "CF-Cache-Status:", with its leading blank
  std::string location;  // the data-centre code after the ray id's "-"
};
// Present when the text has "CF-Cache-Status:" and a "CF-RAY:" header whose value holds a "-".
std::optional<CdnCacheStatus> findCdnCacheStatus(std::string_view headers);
