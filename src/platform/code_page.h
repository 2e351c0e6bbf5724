// Text in one of the system's code pages ("936", "1252") turned into UTF-8, by the system's
// own converters. Reentrant; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The text in UTF-8; each sequence the code page does not define becomes U+FFFD. Absent
// when the system does not know the code page.
std::optional<std::string> codePageToUtf8(std::string_view text, unsigned codePage);

}  // namespace platform
