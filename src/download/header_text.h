// Reading the header block of the length probe: the length, the redirect target and the
// CDN cache status. Header names are matched case-sensitively, as written. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A signed decimal number at the start of text: leading blanks skipped, reading stops at
// the first other character; 0 when there is no number. Saturates instead of overflowing.
std::int64_t parseLeadingInt64(std::string_view text);

// The total of the first "Content-Range:" (after its "/"), else the "Content-Length:"
// value; 0 when neither is there.
std::int64_t lengthFromHeaders(std::string_view headers);

// The value of the first "Location:" header: from two characters after its colon to the
// line end.
std::optional<std::string> findLocation(std::string_view headers);

struct CdnCacheStatus {
  std::string status;    // after "CF-Cache-Status:", with its leading blank
  std::string location;  // the data-centre code after the ray id's "-"
};
// Present when the text has "CF-Cache-Status:" and a "CF-RAY:" header whose value holds a "-".
std::optional<CdnCacheStatus> findCdnCacheStatus(std::string_view headers);
