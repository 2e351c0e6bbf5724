/*
 * Files of a skin are read from a directory by relative path, whatever the case of the letters.
 * The path is normalized, followed one part at a time from the root, and the resulting file is
 * returned whole; failure to find or open it gives an empty optional.
 */
#include "skinkit/directory_source.h"

#include <fstream>
#include <iterator>

#include "skinkit/attribute_text.h"

namespace skinkit {
namespace {

// Finds each part of the path without regard to case, as the skins were written for a
// file system that ignores it.
std::optional<std::filesystem::path> resolve(const std::filesystem::path& root, const std::string& relative) {
  std::filesystem::path current = root;
  std::size_t start = 0;
  std::error_code ec;
  while (start <= relative.size()) {
    std::size_t slash = relative.find('/', start);
    std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (part == "..") return std::nullopt;  // stay inside the skin
    // Empty parts are skipped, so a doubled slash does no harm. An empty path resolves to the root
    // itself, which read then rejects as not being a regular file.
    if (!part.empty()) {
      std::filesystem::path exact = current / part;
      // The exact spelling is tried first, which avoids listing the directory and decides between
      // names that differ only in case.
      if (std::filesystem::exists(exact, ec)) {
        current = exact;
      } else {
        bool found = false;
        // With the error code, a directory that cannot be opened gives an empty listing instead of
        // an exception, and the part counts as not found.
        for (const auto& entry : std::filesystem::directory_iterator(current, ec)) {
          if (equalsIgnoreCase(entry.path().filename().string(), part)) {
            current = entry.path();
            found = true;
            break;
          }
        }
        if (!found) return std::nullopt;
      }
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return current;
}

}  // namespace

std::optional<std::string> DirectorySource::read(std::string_view path) const {
  auto resolved = resolve(root_, normalizeResourcePath(path));
  std::error_code ec;
  if (!resolved || !std::filesystem::is_regular_file(*resolved, ec)) return std::nullopt;
  // Binary mode keeps the bytes unchanged, as line-end translation on Windows would damage images.
  std::ifstream in(*resolved, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace skinkit
