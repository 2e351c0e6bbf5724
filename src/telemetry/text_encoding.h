// The encoders of the web-log component's requests. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>

namespace weblog {

// Digits, letters and - _ . ! ~ & = * ' ( ) stay; every other byte becomes "%" and two
// lower-case hexadecimal digits. "&" and "=" stay so that a whole parameter string can pass.
std::string urlEncode(std::string_view text);

// Digits, letters and - _ . ~ stay, a blank becomes "+", every other byte "%XX" (upper case).
std::string formEncode(std::string_view text);

// RFC 4648 Base64 with "=" fill.
std::string base64Encode(std::string_view bytes);

}  // namespace weblog
