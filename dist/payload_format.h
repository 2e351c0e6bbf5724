// The distributable's layout, shared by the packer and the launcher: the launcher's own ELF
// file, then one zstd frame holding the packed files, then the trailer below. Each packed file
// is its bytes, its relative path and an EntryFooter; they are read from the end. The first
// file's bytes thus start the unpacked stream, so a program packed first can be run straight
// from the memory it was unpacked into. Little-endian, x86-64 and arm64 alike.
#pragma once

#include <cstdint>

namespace dist {

inline constexpr char kTrailerMagic[8] = {'W', 'L', 'D', 'I', 'S', 'T', '0', '2'};

struct Trailer {
  std::uint64_t payloadOffset;   // where the zstd frame starts in the file
  std::uint64_t payloadSize;     // its compressed length
  std::uint64_t unpackedSize;    // the packed files with their headers
  char magic[8];
};
static_assert(sizeof(Trailer) == 32);

struct EntryFooter {
  std::uint32_t pathLength;
  std::uint32_t mode;  // permission bits
  std::uint64_t size;
};
static_assert(sizeof(EntryFooter) == 16);

// The program the launcher runs, packed first, at the top of the unpacked folder.
inline constexpr const char* kProgramEntry = "wayloft-online-setup";
// Set for that program: the distributable's own path, which it reports as its own.
inline constexpr const char* kLaunchedFromVariable = "WAYLOFT_LAUNCHED_FROM";

}  // namespace dist
