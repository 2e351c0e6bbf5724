#include "platform/trust/pe_image.h"

#include "platform/binary/pe_headers.h"

namespace platform::trust {
namespace {

constexpr std::uint16_t kWinCertRevision2 = 0x0200;
constexpr std::uint16_t kWinCertTypePkcsSignedData = 0x0002;
constexpr std::uint64_t kWinCertHeaderSize = 8;

PeImage malformed() {
  PeImage image;
  image.kind = PeImage::Kind::Malformed;
  return image;
}

std::uint64_t alignedTo8(std::uint64_t size) { return (size + 7) & ~std::uint64_t{7}; }

// The length of the DER element at the start of bytes (header included); 0 when it is not one.
std::uint64_t derElementLength(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 2) return 0;
  std::uint64_t length = bytes[1];
  std::uint64_t header = 2;
  if (length & 0x80) {
    const std::uint64_t count = length & 0x7f;
    if (count == 0 || count > 4 || bytes.size() < 2 + count) return 0;
    length = 0;
    for (std::uint64_t i = 0; i < count; ++i) length = length << 8 | bytes[2 + i];
    header += count;
  }
  return header + length;
}

bool onlyZeros(const std::vector<std::uint8_t>& bytes, std::uint64_t from) {
  for (std::uint64_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// The one WIN_CERTIFICATE of the table, holding a PKCS#7 SignedData. Nothing may hide beside
// it: the entry fills the table and the signature fills the entry, but for zero padding to
// 8-byte alignment.
bool readSignature(const ByteSource& file, std::uint64_t tableOffset, std::uint64_t tableSize,
                   std::vector<std::uint8_t>& signature) {
  if (tableSize < kWinCertHeaderSize) return false;
  const auto length = file.u32(tableOffset);
  const auto revision = file.u16(tableOffset + 4);
  const auto type = file.u16(tableOffset + 6);
  if (!length || !revision || !type) return false;
  if (*length < kWinCertHeaderSize || *length > tableSize || alignedTo8(*length) != tableSize) return false;
  if (*revision != kWinCertRevision2 || *type != kWinCertTypePkcsSignedData) return false;
  const std::uint64_t bytes = tableSize - kWinCertHeaderSize;
  if (*length == kWinCertHeaderSize) return false;
  if (!file.readVector(tableOffset + kWinCertHeaderSize, bytes, signature, kMaxSignatureBytes)) return false;
  const std::uint64_t der = derElementLength(signature);
  if (der == 0 || der > signature.size() || signature.size() - der >= 8 || !onlyZeros(signature, der)) return false;
  signature.resize(der);
  return true;
}

}  // namespace

PeImage parsePeImage(const ByteSource& file) {
  pe::Headers headers;
  const pe::HeadersResult walked = pe::readHeaders(file, headers);
  if (walked == pe::HeadersResult::NotPe) return {};
  if (walked != pe::HeadersResult::Ok) return malformed();

  pe::DataDirectory security;
  const pe::DirectoryResult found = pe::readDataDirectory(file, headers, pe::kSecurityDirectory, security);
  if (found == pe::DirectoryResult::Absent) {
    // No room for a certificate table: a PE file that cannot carry a signature.
    PeImage image;
    image.kind = PeImage::Kind::Unsigned;
    return image;
  }
  if (found != pe::DirectoryResult::Present) return malformed();

  const std::uint32_t tableOffset = security.address;
  const std::uint32_t tableSize = security.size;
  const std::uint64_t securityEntry = security.entry;
  PeImage image;
  const std::uint64_t hashedEnd = tableSize == 0 && tableOffset == 0 ? file.size() : tableOffset;
  // The table is the last thing in the file and lies after the headers that point at it.
  if (tableSize != 0 || tableOffset != 0) {
    if (hashedEnd < securityEntry + 8 || std::uint64_t{tableOffset} + tableSize != file.size()) return malformed();
  }
  image.digestRanges = {{0, headers.checkSum}, {headers.checkSum + 4, securityEntry}, {securityEntry + 8, hashedEnd}};
  if (tableSize == 0 && tableOffset == 0) {
    image.kind = PeImage::Kind::Unsigned;
    return image;
  }
  if (!readSignature(file, tableOffset, tableSize, image.signature)) return malformed();
  image.kind = PeImage::Kind::Signed;
  return image;
}

}  // namespace platform::trust
