// The language files' format texts ("Installing... %0.f%%", "Space available : %.1fGB") filled
// with one value. Only the first conversion takes the value and "%%" becomes "%"; any other
// conversion is shown as written, so a skin text can never read beyond its one argument.
// Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace window {

std::string formatWithNumber(std::string_view format, double value);
std::string formatWithText(std::string_view format, std::string_view value);

}  // namespace window
