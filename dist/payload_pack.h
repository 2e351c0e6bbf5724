// Writing and reading the distributable's payload (payload_format.h) off the launcher's path:
// the packer builds it, and wayloft-stamp opens it to give the packed program other settings.
// The launcher reads the same format with its own streaming decoder.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dist {

struct PackedFile {
  std::string path;  // relative, as unpacked
  std::uint32_t mode = 0644;
  std::string bytes;
};

struct Distributable {
  std::string launcher;  // the launcher's own file, everything before the payload
  std::vector<PackedFile> files;
};

// LAUNCHER, the files in one zstd frame (level 19, with its content checksum), the trailer.
// Absent, with `why`, when compression fails.
std::optional<std::string> writeDistributable(const Distributable& distributable, std::string* why);

// The parts of a distributable; absent, with `why`, when the trailer, the frame or an entry is
// not what the packer writes (a damaged frame fails its checksum).
std::optional<Distributable> readDistributable(std::string_view file, std::string* why);

// Whether the file ends with the distributable's trailer.
bool looksLikeDistributable(std::string_view file);

}  // namespace dist
