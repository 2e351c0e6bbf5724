/*
 * Reads a proxy address from a small text file and returns it whole or not at all.
 */
#include "telemetry/proxy_override.h"

#include <fstream>

namespace weblog {

std::optional<std::string> proxyOverride(const std::filesystem::path& workingFolder, std::size_t maxLength) {
  std::ifstream file(workingFolder / "proxy.txt", std::ios::binary);
  std::string word;
  if (!file || !(file >> word) || word.empty()) return std::nullopt;
  // The limit is inclusive: with 5, "abcde" passes and "abcdef" does not.
  if (maxLength != kUnlimitedProxyWord && word.size() > maxLength) return std::nullopt;
  return word;
}

}  // namespace weblog
