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

// The first WIN_CERTIFICATE of the table that holds a PKCS#7 SignedData.
bool readSignature(const ByteSource& file, std::uint64_t tableOffset, std::uint64_t tableSize,
                   std::vector<std::uint8_t>& signature) {
  std::uint64_t entry = tableOffset;
  const std::uint64_t tableEnd = tableOffset + tableSize;
  while (entry + kWinCertHeaderSize <= tableEnd) {
    std::uint32_t length = 0;
    std::uint16_t revision = 0;
    std::uint16_t type = 0;
    if (!readU32(file, entry, length) || !readU16(file, entry + 4, revision) || !readU16(file, entry + 6, type)) {
      return false;
    }
    if (length < kWinCertHeaderSize || length > tableEnd - entry) return false;
    if (revision == kWinCertRevision2 && type == kWinCertTypePkcsSignedData) {
      const std::uint64_t bytes = length - kWinCertHeaderSize;
      if (bytes == 0 || bytes > kMaxSignatureBytes) return false;
      return file.readVector(entry + kWinCertHeaderSize, bytes, signature);
    }
    entry += (static_cast<std::uint64_t>(length) + 7) & ~std::uint64_t{7};  // entries are 8-byte aligned
  }
  return false;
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
