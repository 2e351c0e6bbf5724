// Reads a PKCS#7 signature appended to a file in the module-signature layout:
//   data | DER PKCS#7 (detached) | 12-byte trailer | "~Module signature appended~\n"
// The trailer is: algorithm, hash, id type (2 = PKCS#7), signer length, key-id length,
// three pad bytes, then the big-endian signature length. Any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/binary/byte_source.h"

namespace platform::trust {

inline constexpr std::string_view kModuleSignatureMagic = "~Module signature appended~\n";
inline constexpr std::size_t kModuleSignatureTrailerSize = 12;
inline constexpr std::uint8_t kModuleSignatureIdPkcs7 = 2;

struct AppendedSignature {
  enum class Kind {
    None,       // the file does not end with the marker
    Malformed,  // marker present, trailer or length inconsistent
    Signed,
  };
  Kind kind = Kind::None;
  std::uint64_t dataLength = 0;          // the signed data is the file's first dataLength bytes
  std::vector<std::uint8_t> signature;   // DER of the PKCS#7 SignedData
};

AppendedSignature parseAppendedSignature(const ByteSource& file);

// The trailer and marker that follow a signature of `signatureLength` bytes.
std::vector<std::uint8_t> moduleSignatureTrailer(std::uint32_t signatureLength);

}  // namespace platform::trust
