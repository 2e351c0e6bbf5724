// Text a server chose (a header line, a status text, a name from its answer) as it may stand
// in a log line: control bytes escaped ("\r", "\n", "\t", "\x1b"), and so are C1 controls and
// bytes that are no UTF-8 ("\xc2\x9b", "\xff"); cut to a bounded length
// with the count of what was cut, so that no answer can write long or forged lines. Any
// thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace logging {

inline constexpr std::size_t kServerTextLimit = 256;

// A header line's own line end is dropped, not escaped.
std::string serverText(std::string_view text, std::size_t limit = kServerTextLimit);

}  // namespace logging
