// One uncompressed entry of a zip archive that lies somewhere inside a larger file (the skin in
// the program's data or in a Windows resource), rewritten in place: same length, its CRC-32
// corrected in the local and the central header. Nothing else of the file moves.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace stamp {

struct StoredEntry {
  std::size_t localHeader = 0;
  std::size_t centralHeader = 0;
  std::size_t data = 0;
  std::size_t size = 0;
};

// The one stored, unencrypted entry named `name`, with exactly one local and one central header
// that agree; absent, with `why`, otherwise (none, several, compressed, cut short).
std::optional<StoredEntry> findStoredEntry(std::string_view file, std::string_view name, std::string* why);

// Replaces the entry's bytes; `content` must be exactly entry.size bytes.
void rewriteStoredEntry(std::string& file, const StoredEntry& entry, std::string_view content);

}  // namespace stamp
