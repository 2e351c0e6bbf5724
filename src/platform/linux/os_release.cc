/*
 * Parses os-release text into a map of its fields and picks the system's name from it. Each line
 * is trimmed, split at its first equals sign and its value unquoted. Malformed lines are skipped
 * rather than failing the whole text.
 */
#include "platform/linux/os_release.h"

#include <map>

namespace platform::linux_os {
namespace {

std::string_view trim(std::string_view text) {
  // The carriage return is included so that lines ending in CRLF parse alike.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Undoes the shell quoting os-release allows: "..." with backslash escapes, '...' literal.
std::string unquote(std::string_view value) {
  std::string result;
  // Holds the quote character that is open, or 0 outside quotes. Quoted and bare parts join as in
  // a shell: a"b c"d gives ab cd.
  char quote = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (quote == 0 && (c == '"' || c == '\'')) {
      quote = c;
    } else if (quote != 0 && c == quote) {
      quote = 0;
    } else if (c == '\\' && quote != '\'' && i + 1 < value.size()) {
      // The character after the backslash is taken as it is, even a quote. A backslash at the very
      // end stays literal.
      result += value[++i];
    } else {
      result += c;
    }
  }
  return result;
}

// A key that occurs twice keeps its last value. The std::less<> comparator lets find take a
// string_view without building a string.
std::map<std::string, std::string, std::less<>> fieldsOf(std::string_view content) {
  std::map<std::string, std::string, std::less<>> fields;
  while (!content.empty()) {
    const auto end = content.find('\n');
    const std::string_view line = trim(content.substr(0, end));
    content = end == std::string_view::npos ? std::string_view{} : content.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos || equals == 0) continue;
    fields[std::string(trim(line.substr(0, equals)))] = unquote(trim(line.substr(equals + 1)));
  }
  return fields;
}

}  // namespace

std::string osReleaseName(std::string_view content) {
  const auto fields = fieldsOf(content);
  const auto field = [&](std::string_view key) {
    const auto found = fields.find(key);
    return found == fields.end() ? std::string() : found->second;
  };
  if (const std::string pretty = field("PRETTY_NAME"); !pretty.empty()) return pretty;
  const std::string name = field("NAME");
  const std::string version = field("VERSION");
  if (name.empty()) return version;
  return version.empty() ? name : name + " " + version;
}

}  // namespace platform::linux_os
