// Small PE files built in memory: one code section that signing tools accept, and on demand
// a resource section holding a version resource. The layout constants let tests damage a
// precise field. Tests only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

enum class PeFormat { Pe32, Pe32Plus };

inline constexpr std::size_t kPeHeaderOffset = 0x40;
inline constexpr std::size_t kCoffHeaderOffset = kPeHeaderOffset + 4;
inline constexpr std::size_t kOptionalHeaderOffset = kCoffHeaderOffset + 20;
inline constexpr std::size_t kCheckSumOffset = kOptionalHeaderOffset + 64;
inline constexpr std::size_t kSectionOffset = 0x200;  // the code section's raw data
inline constexpr std::size_t kSectionHeaderSize = 40;

std::size_t optionalHeaderSize(PeFormat format);
// File offset of data directory `index`'s entry; 4 is the certificate table's.
std::size_t dataDirectoryOffset(PeFormat format, std::size_t index);
std::size_t certificateEntryOffset(PeFormat format);
// File offset of section header `index` (0: code, 1: resources).
std::size_t sectionHeaderOffset(PeFormat format, std::size_t index);

// A VS_VERSIONINFO under resource type 16; the fields tests vary.
struct PeVersionResource {
  std::uint32_t type = 16;  // another type (3, an icon) leaves the file without a version
  std::uint32_t name = 1;
  std::uint32_t fileVersionMs = (2u << 16) | 7u;
  std::uint32_t fileVersionLs = (11u << 16) | 1u;
  std::uint32_t signature = 0xFEEF04BD;
};

struct PeLayout {
  PeFormat format = PeFormat::Pe32;
  // When set, a second section holds the resource tree; it ends the file, so that a file
  // cut anywhere loses part of it.
  std::optional<PeVersionResource> versionResource;
};

std::vector<std::uint8_t> buildPe(const PeLayout& layout = {});
std::vector<std::uint8_t> buildPe(PeFormat format);
std::string asText(const std::vector<std::uint8_t>& bytes);

// Little-endian fields of an image.
void setU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value);
void setU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value);
std::uint32_t getU32(const std::vector<std::uint8_t>& bytes, std::size_t at);

}  // namespace testing_support
