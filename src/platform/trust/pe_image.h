// Reads what Authenticode needs from a PE file (32- or 64-bit): where the checksum, the
// certificate-table entry and the certificate table are (through the PE header walker), and
// the first PKCS#7 signature in that table. Every offset and length is checked against the
// file. Any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/binary/byte_source.h"

namespace platform::trust {

// Signatures are a few kilobytes; a larger certificate table is not read.
inline constexpr std::uint64_t kMaxSignatureBytes = 8u << 20;

struct ByteRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

struct PeImage {
  enum class Kind {
    NotPe,      // no MZ / PE headers: another kind of file
    Unsigned,   // a PE file with an empty certificate table entry
    Malformed,  // headers or certificate table out of bounds or inconsistent
    Signed,
  };
  Kind kind = Kind::NotPe;
  // The bytes the Authenticode digest covers: all but the checksum, the certificate-table
  // entry and the certificate table, in file order.
  std::vector<ByteRange> digestRanges;
  // DER of the PKCS#7 SignedData of the first certificate of type PKCS_SIGNED_DATA.
  std::vector<std::uint8_t> signature;
};

PeImage parsePeImage(const ByteSource& file);

}  // namespace platform::trust
