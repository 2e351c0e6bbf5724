// The distributable's layout, shared by the packer and the launcher: the launcher's own ELF
// file, then one zstd frame holding the packed files, then the trailer below. Each packed file
// is an EntryHeader, its relative path and its bytes. Little-endian, x86-64 and arm64 alike.
#pragma once

#include <cstdint>

namespace dist {

inline constexpr char kTrailerMagic[8] = {'W', 'L', 'D', 'I', 'S', 'T', '0', '1'};

struct Trailer {
  std::uint64_t payloadOffset;   // where the zstd frame starts in the file
  std::uint64_t payloadSize;     // its compressed length
  std::uint64_t unpackedSize;    // the packed files with their headers
  char magic[8];
};
static_assert(sizeof(Trailer) == 32);

struct EntryHeader {
  std::uint32_t pathLength;
  std::uint32_t mode;  // permission bits
  std::uint64_t size;
};
static_assert(sizeof(EntryHeader) == 16);

// The program the launcher runs, at the top of the unpacked folder.
inline constexpr const char* kProgramEntry = "wayloft-online-setup";
// Set for that program: the distributable's own path, which it reports as its own.
inline constexpr const char* kLaunchedFromVariable = "WAYLOFT_LAUNCHED_FROM";

}  // namespace dist
