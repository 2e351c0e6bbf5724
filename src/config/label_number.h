// Numbers in label texts and server answers are read the way the C library's atol reads
// them: leading blanks skipped, an optional sign, then decimal digits up to the first other
// character; no digits give 0. Values beyond the type's range are clamped to it.
#pragma once

#include <cstdint>
#include <string_view>

int parseLabelInt(std::string_view text);
std::int64_t parseLabelInt64(std::string_view text);
