/*
 * Builds range and integer reads on one checked primitive, the virtual read(). bytes() goes
 * through readVector() and the integers through integerAt(); a range that read() refuses comes
 * back as false or nullopt.
 */
#include "platform/binary/byte_source.h"

#include <array>
#include <cstring>

namespace platform {
namespace {

template <typename T>
std::optional<T> integerAt(const ByteSource& source, std::uint64_t offset, ByteOrder order) {
  std::array<std::uint8_t, sizeof(T)> bytes{};
  if (!source.read(offset, bytes)) return std::nullopt;
  std::uint64_t value = 0;
  // Takes the most significant byte first in either order: for Little, bytes 34 12 are visited at
  // index 1, then 0, so value goes 0x12, 0x1234.
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::size_t index = order == ByteOrder::Little ? bytes.size() - 1 - i : i;
    value = value << 8 | bytes[index];
  }
  return static_cast<T>(value);
}

}  // namespace

bool ByteSource::readVector(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out,
                            std::uint64_t limit) const {
  if (length > limit || !rangeInside(offset, length, size())) return false;
  // The range is checked before this resize, so a length beyond size() or the limit allocates
  // nothing and leaves out as it was.
  out.resize(static_cast<std::size_t>(length));
  return read(offset, out);
}

std::optional<std::vector<std::uint8_t>> ByteSource::bytes(std::uint64_t offset, std::uint64_t length,
                                                           std::uint64_t limit) const {
  std::vector<std::uint8_t> out;
  if (!readVector(offset, length, out, limit)) return std::nullopt;
  return out;
}

std::optional<std::uint16_t> ByteSource::u16(std::uint64_t offset, ByteOrder order) const {
  return integerAt<std::uint16_t>(*this, offset, order);
}
std::optional<std::uint32_t> ByteSource::u32(std::uint64_t offset, ByteOrder order) const {
  return integerAt<std::uint32_t>(*this, offset, order);
}
std::optional<std::uint64_t> ByteSource::u64(std::uint64_t offset, ByteOrder order) const {
  return integerAt<std::uint64_t>(*this, offset, order);
}

bool MemoryByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (!rangeInside(offset, out.size(), bytes_.size())) return false;
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

}  // namespace platform
