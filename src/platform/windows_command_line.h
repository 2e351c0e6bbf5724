// The arguments a Windows program would see in a command line: the command line is kept in
// the form the product installers expect and split by the C runtime's rules before a
// process is started without a shell. Pure text; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits as the C runtime of Windows does for the arguments after the program name:
// blanks and tabs separate arguments outside quotes; 2n backslashes before a quote give n
// backslashes and the quote opens or closes a quoted part; 2n+1 backslashes before a quote
// give n backslashes and a literal quote; other backslashes are literal; "" inside a quoted
// part gives a literal quote. A quoted empty part ("") is an empty argument.
std::vector<std::string> splitWindowsCommandLine(std::string_view commandLine);

}  // namespace platform
