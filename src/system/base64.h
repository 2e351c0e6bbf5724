// Base64 of RFC 4648 (standard alphabet, '=' padding). Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace FuntionImpl {

// Absent when the text is not canonical Base64 (a stray character, a wrong length or
// padding, or bits left over in the last character).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace FuntionImpl
