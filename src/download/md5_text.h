// How a published MD5 is read, the same for every comparison (the check after a download,
// the verification record of an earlier run, the command-line front end): surrounding
// blanks and line ends dropped, any case, exactly 32 hexadecimal digits. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The digest as 32 lower-case hexadecimal digits; absent when the text is no MD5.
std::optional<std::string> md5Reading(std::string_view text);
// Whether both texts read as the same digest (a text that is no MD5 matches nothing).
bool sameMd5Text(std::string_view a, std::string_view b);
