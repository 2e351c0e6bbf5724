/*
 * Locates a signature appended to a file by working backwards from its end, and builds the
 * matching trailer. The parser first reads the fixed 40-byte tail (12 of trailer, 28 of marker),
 * whose length field then places the signature and, before it, the signed data. The kind starts as
 * None, turns Malformed once the marker matches and becomes Signed only after the signature bytes
 * are read, so every early return carries the right one.
 */
#include "platform/trust/appended_signature.h"

#include <algorithm>
#include <array>

#include "platform/trust/pe_image.h"

namespace platform::trust {

AppendedSignature parseAppendedSignature(const ByteSource& file) {
  AppendedSignature result;
  const std::uint64_t size = file.size();
  const std::uint64_t tailSize = kModuleSignatureTrailerSize + kModuleSignatureMagic.size();
  if (size < tailSize) return result;

  std::array<std::uint8_t, kModuleSignatureTrailerSize + kModuleSignatureMagic.size()> tail{};
  if (!file.read(size - tailSize, tail)) return result;
  if (!std::equal(kModuleSignatureMagic.begin(), kModuleSignatureMagic.end(),
                  tail.begin() + kModuleSignatureTrailerSize)) {
    return result;
  }

  result.kind = AppendedSignature::Kind::Malformed;
  const std::uint8_t idType = tail[2];
  const std::uint8_t signerLength = tail[3];
  const std::uint8_t keyIdLength = tail[4];
  // Big-endian: 00 00 01 2C gives 300. The casts come before the shifts because a byte promotes to
  // a signed int, which a top byte of 0x80 or more would overflow.
  const std::uint32_t signatureLength = static_cast<std::uint32_t>(tail[8]) << 24 |
                                        static_cast<std::uint32_t>(tail[9]) << 16 |
                                        static_cast<std::uint32_t>(tail[10]) << 8 | tail[11];
  // In the PKCS#7 form the signer and key id live inside the signature, not the trailer.
  if (idType != kModuleSignatureIdPkcs7 || signerLength != 0 || keyIdLength != 0 || signatureLength == 0 ||
      signatureLength > kMaxSignatureBytes || signatureLength > size - tailSize) {
    return result;
  }
  // Cannot wrap, since the length was checked against size - tailSize. A 1000-byte file with a
  // 300-byte signature has 1000 - 40 - 300 = 660 data bytes, and the signature starts at offset
  // 660.
  result.dataLength = size - tailSize - signatureLength;
  if (!file.readVector(result.dataLength, signatureLength, result.signature)) return result;
  result.kind = AppendedSignature::Kind::Signed;
  return result;
}

std::vector<std::uint8_t> moduleSignatureTrailer(std::uint32_t signatureLength) {
  // Sized once and filled in place: growing a 12-byte vector by the marker made GCC 12 see a
  // copy past the old buffer that never happens.
  std::vector<std::uint8_t> trailer(kModuleSignatureTrailerSize + kModuleSignatureMagic.size(), 0);
  // The fields not set here stay zero; the parser insists on that for the signer and key-id
  // lengths.
  trailer[2] = kModuleSignatureIdPkcs7;
  trailer[8] = static_cast<std::uint8_t>(signatureLength >> 24);
  trailer[9] = static_cast<std::uint8_t>(signatureLength >> 16);
  trailer[10] = static_cast<std::uint8_t>(signatureLength >> 8);
  trailer[11] = static_cast<std::uint8_t>(signatureLength);
  std::copy(kModuleSignatureMagic.begin(), kModuleSignatureMagic.end(),
            trailer.begin() + static_cast<std::ptrdiff_t>(kModuleSignatureTrailerSize));
  return trailer;
}

}  // namespace platform::trust
