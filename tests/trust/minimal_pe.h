// A minimal, valid PE image (one code section) that signing tools accept: the subject of
// the Authenticode tests. Tests only.
#pragma once

#include <cstdint>
#include <vector>

namespace trust_testing {

enum class PeFormat { Pe32, Pe32Plus };

// Header layout of what minimalPe() writes, for tests that damage a precise byte.
inline constexpr std::size_t kPeHeaderOffset = 0x40;
inline constexpr std::size_t kOptionalHeaderOffset = kPeHeaderOffset + 24;
inline constexpr std::size_t kCheckSumOffset = kOptionalHeaderOffset + 64;
inline constexpr std::size_t kSectionOffset = 0x200;

std::vector<std::uint8_t> minimalPe(PeFormat format);

// File offset of the certificate-table entry (security directory) of a minimalPe() image.
std::size_t certificateEntryOffset(PeFormat format);

}  // namespace trust_testing
