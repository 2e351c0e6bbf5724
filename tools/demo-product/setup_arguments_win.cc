// A Windows setup reads its own command line, not the C runtime's arguments: blanks separate
// switches outside double quotes, a quote opens or closes a quoted part and is dropped, and a
// backslash is only a backslash (so /DIR="C:\Apps\Wayloft\" keeps its last backslash). The
// installer starts it with no program name of its own; a first word that is no switch is one.
#include <windows.h>

#include "setup_arguments.h"

namespace {

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::vector<std::string> setupArguments(int, char**) {
  const std::wstring line = GetCommandLineW();
  std::vector<std::string> words;
  std::size_t i = 0;
  while (true) {
    while (i < line.size() && (line[i] == L' ' || line[i] == L'\t')) ++i;
    if (i >= line.size()) break;
    std::wstring word;
    bool quoted = false;
    for (; i < line.size() && (quoted || (line[i] != L' ' && line[i] != L'\t')); ++i) {
      if (line[i] == L'"') {
        quoted = !quoted;
      } else {
        word += line[i];
      }
    }
    words.push_back(utf8(word));
  }
  if (!words.empty() && !words.front().starts_with("/")) words.erase(words.begin());
  return words;
}
