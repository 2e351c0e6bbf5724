/*
 * Splits a command line into arguments in one left-to-right pass; the nested loops share one
 * index, and the quoted state starts afresh for each argument.
 */
#include "platform/windows_command_line.h"

namespace platform {

std::vector<std::string> splitWindowsCommandLine(std::string_view line) {
  std::vector<std::string> arguments;
  std::size_t i = 0;
  const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  while (true) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::string argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
      if (line[i] == '\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == '\\') ++backslashes, ++i;
        if (i < line.size() && line[i] == '"') {
          // Three backslashes and a quote give one backslash and a literal quote. After an even
          // count the quote stays unread, and the next turn treats it as a delimiter.
          argument.append(backslashes / 2, '\\');
          if (backslashes % 2 == 1) {
            argument.push_back('"');
            ++i;
          }
        } else {
          argument.append(backslashes, '\\');
        }
        continue;
      }
      if (line[i] == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          argument.push_back('"');
          i += 2;
          continue;
        }
        // Quotes may open inside an argument: a"b c"d gives ab cd.
        quoted = !quoted;
        ++i;
        continue;
      }
      argument.push_back(line[i++]);
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

}  // namespace platform
