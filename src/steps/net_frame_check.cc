/*
 * Compares the .NET Framework version the installed product asks for with the one recorded in the
 * registry. requiredNetFrameVersion scans the product's settings file line by line,
 * compareVersions turns both texts into four numbers, and WillShowNetFrameCheck joins the two.
 * Without a stated requirement the answer is false and the registry is not read.
 */
#include "steps/net_frame_check.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "log/log.h"
#include "platform/registry.h"

namespace {

constexpr std::size_t kLineLimit = 1023;

const platform::RegistryKeyPath kNetFrameKey{platform::RegistryRoot::LocalMachine,
                                             "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client",
                                             platform::RegistryView::Registry32};

// The file's lines as a 1024-character line buffer reads them: line ends kept, a longer
// line cut into pieces.
std::vector<std::string> bufferedLines(std::ifstream& file) {
  std::vector<std::string> lines;
  std::string current;
  char c;
  while (file.get(c)) {
    current.push_back(c);
    // A line of 1500 characters becomes pieces of 1023 and 477. The clear is needed because a
    // moved-from string has no guaranteed content.
    if (c == '\n' || current.size() == kLineLimit) lines.push_back(std::move(current)), current.clear();
  }
  if (!current.empty()) lines.push_back(std::move(current));
  return lines;
}

std::array<long, 4> versionParts(std::string_view text) {
  // Parts start at zero, so "4.7" becomes 4, 7, 0, 0. A fifth part is ignored, and strtol stops at
  // the first character that is not a digit.
  std::array<long, 4> parts{};
  std::size_t start = 0;
  for (std::size_t i = 0; i < parts.size() && start <= text.size(); ++i) {
    const std::size_t dot = text.find('.', start);
    const std::string part(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    parts[i] = std::strtol(part.c_str(), nullptr, 10);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::string requiredNetFrameVersion(const std::string& installDir) {
  std::ifstream file(installDir + "/NetFrameCheck.db", std::ios::binary);
  if (!file) return {};
  bool inSettings = false;
  for (const auto& line : bufferedLines(file)) {
    if (line.size() < 3) continue;
    if (line.find("[Settings]") != std::string::npos) {
      inSettings = true;
      continue;
    }
    if (line.find("[Text]") != std::string::npos) break;
    if (!inSettings) continue;
    // Searching from 1 demands a key of at least one character. The whole text before the sign
    // must then match, so a blank in front of "=" makes it a different key.
    const std::size_t equals = line.find('=', 1);
    if (equals == std::string::npos) continue;
    if (line.compare(0, equals, "NetFrameworkVersion") != 0) continue;
    // The file is read in binary mode, so a "\r" before the line feed is still there and has to be
    // cut off with it.
    std::string value = line.substr(equals + 1);
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    return value;
  }
  return {};
}

int compareVersions(std::string_view a, std::string_view b) {
  const auto left = versionParts(a), right = versionParts(b);
  for (std::size_t i = 0; i < left.size(); ++i) {
    // The first differing part decides, as a number: 4.10 is newer than 4.9, though it sorts lower
    // as text.
    if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
  }
  return 0;
}

bool WillShowNetFrameCheck(const std::string& installDir) {
  const std::string required = requiredNetFrameVersion(installDir);
  if (required.empty()) return false;
  const std::string installed = platform::readRegistryString(kNetFrameKey, "Version").value_or("");
  LOG(INFO) << " LocalNetFrame: " << installed << ", NeedNetFrame: " << required;
  return compareVersions(installed, required) < 0;
}
