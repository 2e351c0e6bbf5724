// Where a window reads its layouts, pictures and language files: the zipped skin linked
// into the executable, or a folder on disk. Paths are those the layouts write; "\" and "/"
// both separate folders and names compare without regard to case, as on Windows.
// Implementations are immutable after construction and may be read from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace skinkit {

class ResourceSource {
 public:
  virtual ~ResourceSource() = default;
  // The whole content of the file, or nothing when it does not exist or cannot be read.
  virtual std::optional<std::string> read(std::string_view path) const = 0;
  bool exists(std::string_view path) const { return read(path).has_value(); }
};

// "skin\\anima/1.png" -> "skin/anima/1.png": one separator, no leading "./" or "/".
std::string normalizeResourcePath(std::string_view path);
// The twin of a picture painted for `scale` device pixels a unit: "skin/bg.png" -> "skin/bg@2x.png",
// 1.5 -> "skin/bg@1.5x.png".
std::string scaledPicturePath(std::string_view path, double scale);

}  // namespace skinkit
