// The proxy a user forces on the web-log component's POSTs: the first whitespace-delimited
// word of "proxy.txt" in the working folder (blank lines before it are skipped).
// Reads the file on every call; any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace weblog {

inline constexpr std::size_t kUnlimitedProxyWord = 0;

// Absent when the file is missing or holds no word, or when the word is longer than
// maxLength (a cut-off proxy address would be wrong; unlimited when 0).
std::optional<std::string> proxyOverride(const std::filesystem::path& workingFolder, std::size_t maxLength);

}  // namespace weblog
