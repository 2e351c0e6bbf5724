/*
 * Locates a named entry inside arbitrary bytes by searching for zip header signatures, without
 * reading the archive's directory end record. findStoredEntry collects the offsets of matching
 * local and central headers, checks them against each other and the data, and returns offsets into
 * that file. rewriteStoredEntry uses these offsets, so the file must not change length in between.
 */
#include "stored_zip_entry.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace stamp {

namespace {

constexpr std::string_view kLocalSignature("PK\x03\x04", 4);
constexpr std::string_view kCentralSignature("PK\x01\x02", 4);
// Size of the part before the name, which makes it the name's offset within a header too.
constexpr std::size_t kLocalFixed = 30;
constexpr std::size_t kCentralFixed = 46;

// Little-endian, as zip stores numbers: bytes 1e 00 give 30. Without the unsigned casts a byte
// from 0x80 up could sign-extend into the high bits. The caller keeps at + 1 within the text.
std::uint32_t read16(std::string_view bytes, std::size_t at) {
  return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

std::uint32_t read32(std::string_view bytes, std::size_t at) { return read16(bytes, at) | read16(bytes, at + 2) << 16; }

void write32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// Offsets of every header with this signature whose name (at nameOffset, length at lengthOffset)
// is `name`.
std::vector<std::size_t> headersNamed(std::string_view file, std::string_view signature, std::size_t fixed,
                                      std::size_t lengthOffset, std::string_view name) {
  std::vector<std::size_t> found;
  for (std::size_t at = file.find(signature); at != std::string_view::npos; at = file.find(signature, at + 1)) {
    // Later matches lie even nearer the end, so none of them could fit either. This also keeps the
    // reads below in bounds.
    if (file.size() - at < fixed + name.size()) break;
    if (read16(file, at + lengthOffset) == name.size() && file.substr(at + fixed, name.size()) == name) {
      found.push_back(at);
    }
  }
  return found;
}

}  // namespace

std::optional<StoredEntry> findStoredEntry(std::string_view file, std::string_view name, std::string* why) {
  // `why` may be null; then only the absence is reported.
  auto refuse = [why](std::string reason) -> std::optional<StoredEntry> {
    if (why) *why = std::move(reason);
    return std::nullopt;
  };
  const auto locals = headersNamed(file, kLocalSignature, kLocalFixed, 26, name);
  const auto centrals = headersNamed(file, kCentralSignature, kCentralFixed, 28, name);
  if (locals.empty() || centrals.empty()) return refuse("no packed " + std::string(name) + " found");
  if (locals.size() > 1 || centrals.size() > 1) return refuse("more than one packed " + std::string(name));
  StoredEntry entry{locals[0], centrals[0], 0, 0};
  const std::uint32_t flags = read16(file, entry.localHeader + 6);
  const std::uint32_t method = read16(file, entry.localHeader + 8);
  // Bit 0: encrypted; bit 3: sizes and CRC after the data, where the header has none.
  if (method != 0 || (flags & 0x9) != 0) {
    return refuse(std::string(name) + " is packed compressed: this file was built before it could be stamped");
  }
  entry.size = read32(file, entry.localHeader + 18);
  // The local header's own extra field sits between name and data. With the header at 1000, a
  // 13-byte name and no extra field, the data starts at 1043.
  entry.data = entry.localHeader + kLocalFixed + name.size() + read16(file, entry.localHeader + 28);
  // A stored entry has equal packed and unpacked sizes. The start is compared with the file's end
  // before the subtraction, which would wrap around otherwise.
  if (read32(file, entry.localHeader + 22) != entry.size || entry.data > file.size() ||
      file.size() - entry.data < entry.size) {
    return refuse("the packed " + std::string(name) + " is cut short");
  }
  if (read16(file, entry.centralHeader + 10) != 0 || read32(file, entry.centralHeader + 20) != entry.size ||
      read32(file, entry.centralHeader + 16) != read32(file, entry.localHeader + 14)) {
    return refuse("the headers of the packed " + std::string(name) + " disagree");
  }
  const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(file.data() + entry.data), static_cast<uInt>(entry.size));
  if (crc != read32(file, entry.localHeader + 14)) return refuse("the packed " + std::string(name) + " is damaged");
  return entry;
}

void rewriteStoredEntry(std::string& file, const StoredEntry& entry, std::string_view content) {
  // Taking out and putting in entry.size bytes keeps both header offsets valid for the CRC writes
  // below.
  file.replace(entry.data, entry.size, content.data(), entry.size);
  const auto crc = crc32(0L, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(entry.size));
  write32(file, entry.localHeader + 14, static_cast<std::uint32_t>(crc));
  write32(file, entry.centralHeader + 16, static_cast<std::uint32_t>(crc));
}

}  // namespace stamp
