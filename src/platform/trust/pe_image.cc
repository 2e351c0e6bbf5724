#include "platform/trust/pe_image.h"

#include <array>

namespace platform::trust {
namespace {

constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::uint32_t kSecurityDirectoryIndex = 4;
constexpr std::uint64_t kCheckSumOffsetInOptionalHeader = 64;
constexpr std::uint16_t kWinCertRevision2 = 0x0200;
constexpr std::uint16_t kWinCertTypePkcsSignedData = 0x0002;
constexpr std::uint64_t kWinCertHeaderSize = 8;

bool readU16(const ByteSource& file, std::uint64_t offset, std::uint16_t& value) {
  std::array<std::uint8_t, 2> bytes{};
  if (!file.read(offset, bytes)) return false;
  value = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
  return true;
}

bool readU32(const ByteSource& file, std::uint64_t offset, std::uint32_t& value) {
  std::array<std::uint8_t, 4> bytes{};
  if (!file.read(offset, bytes)) return false;
  value = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
          static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
  return true;
}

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
  std::uint32_t length = 0;
  std::uint16_t revision = 0;
  std::uint16_t type = 0;
  if (tableSize < kWinCertHeaderSize || !readU32(file, tableOffset, length) ||
      !readU16(file, tableOffset + 4, revision) || !readU16(file, tableOffset + 6, type)) {
    return false;
  }
  if (length < kWinCertHeaderSize || length > tableSize || alignedTo8(length) != tableSize) return false;
  if (revision != kWinCertRevision2 || type != kWinCertTypePkcsSignedData) return false;
  const std::uint64_t bytes = tableSize - kWinCertHeaderSize;
  if (length == kWinCertHeaderSize || bytes > kMaxSignatureBytes) return false;
  if (!file.readVector(tableOffset + kWinCertHeaderSize, bytes, signature)) return false;
  const std::uint64_t der = derElementLength(signature);
  if (der == 0 || der > signature.size() || signature.size() - der >= 8 || !onlyZeros(signature, der)) return false;
  signature.resize(der);
  return true;
}

}  // namespace

PeImage parsePeImage(const ByteSource& file) {
  std::array<std::uint8_t, 2> mz{};
  if (!file.read(0, mz) || mz[0] != 'M' || mz[1] != 'Z') return {};
  std::uint32_t peOffset = 0;
  std::array<std::uint8_t, 4> peSignature{};
  if (!readU32(file, 0x3c, peOffset) || !file.read(peOffset, peSignature) ||
      peSignature != std::array<std::uint8_t, 4>{'P', 'E', 0, 0}) {
    return {};
  }

  const std::uint64_t coffHeader = std::uint64_t{peOffset} + 4;
  const std::uint64_t optionalHeader = coffHeader + 20;
  std::uint16_t optionalHeaderSize = 0;
  std::uint16_t magic = 0;
  if (!readU16(file, coffHeader + 16, optionalHeaderSize) || !readU16(file, optionalHeader, magic)) {
    return malformed();
  }
  if (magic != kPe32Magic && magic != kPe32PlusMagic) return malformed();

  const std::uint64_t rvaCountOffset = optionalHeader + (magic == kPe32Magic ? 92 : 108);
  const std::uint64_t directories = rvaCountOffset + 4;
  const std::uint64_t securityEntry = directories + 8 * kSecurityDirectoryIndex;
  const std::uint64_t optionalHeaderEnd = optionalHeader + optionalHeaderSize;
  std::uint32_t rvaCount = 0;
  if (!readU32(file, rvaCountOffset, rvaCount)) return malformed();
  if (rvaCount <= kSecurityDirectoryIndex || securityEntry + 8 > optionalHeaderEnd) {
    // No room for a certificate table: a PE file that cannot carry a signature.
    PeImage image;
    image.kind = PeImage::Kind::Unsigned;
    return image;
  }

  std::uint32_t tableOffset = 0;
  std::uint32_t tableSize = 0;
  if (!readU32(file, securityEntry, tableOffset) || !readU32(file, securityEntry + 4, tableSize)) {
    return malformed();
  }

  PeImage image;
  const std::uint64_t checkSum = optionalHeader + kCheckSumOffsetInOptionalHeader;
  const std::uint64_t hashedEnd = tableSize == 0 && tableOffset == 0 ? file.size() : tableOffset;
  // The table is the last thing in the file and lies after the headers that point at it.
  if (tableSize != 0 || tableOffset != 0) {
    if (hashedEnd < securityEntry + 8 || std::uint64_t{tableOffset} + tableSize != file.size()) return malformed();
  }
  image.digestRanges = {{0, checkSum}, {checkSum + 4, securityEntry}, {securityEntry + 8, hashedEnd}};
  if (tableSize == 0 && tableOffset == 0) {
    image.kind = PeImage::Kind::Unsigned;
    return image;
  }
  if (!readSignature(file, tableOffset, tableSize, image.signature)) return malformed();
  image.kind = PeImage::Kind::Signed;
  return image;
}

}  // namespace platform::trust
