// The file version that executables carry: the fixed file information of a PE file's
// version resource, and the version note the build writes into our ELF executables
// (cmake/VersionNote.cmake). Every offset is checked against the file; malformed files
// give no version. Reentrant.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/binary/byte_source.h"

namespace FuntionImpl {

// The two double words of the file version: major and minor in the most significant,
// build and revision in the least significant, each in a 16-bit half.
struct FileVersionNumbers {
  std::uint32_t mostSignificant = 0;
  std::uint32_t leastSignificant = 0;
};

// The note: owner "Corvane", type 1, descriptor of four 32-bit words (file version most
// and least significant, product version most and least significant).
inline constexpr char kVersionNoteOwner[] = "Corvane";
inline constexpr std::uint32_t kVersionNoteType = 1;

std::optional<FileVersionNumbers> peFileVersion(const platform::ByteSource& file);
std::optional<FileVersionNumbers> elfFileVersion(const platform::ByteSource& file);

}  // namespace FuntionImpl
