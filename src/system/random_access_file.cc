/*
 * Reads byte ranges and unsigned integers from a file or a buffer, giving a failure result when
 * the range does not fit. The file integers go through integerIn and read(), the buffer ones
 * through integerAt, and both end in decode(), which applies the byte order.
 */
#include "system/random_access_file.h"

namespace FuntionImpl {
namespace {

std::uint64_t decode(const std::uint8_t* bytes, std::size_t count, ByteOrder order) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    // The most significant byte is taken first, so little-endian input is walked from its end:
    // bytes 34 12 give 0x12, then 0x1234.
    const std::size_t index = order == ByteOrder::Little ? count - 1 - i : i;
    value = (value << 8) | bytes[index];
  }
  return value;
}

template <typename T>
std::optional<T> integerAt(const std::vector<std::uint8_t>& data, std::uint64_t offset, ByteOrder order) {
  // Comparing the remainder avoids adding to offset, a sum that could wrap. The first test must
  // come first, or the subtraction itself would wrap. With 10 bytes, a 32-bit read at 7 has 3 left
  // and is absent.
  if (offset > data.size() || data.size() - offset < sizeof(T)) return std::nullopt;
  return static_cast<T>(decode(data.data() + offset, sizeof(T), order));
}

template <typename T>
std::optional<T> integerIn(const RandomAccessFile& file, std::uint64_t offset, ByteOrder order) {
  std::uint8_t bytes[sizeof(T)];
  if (!file.read(offset, bytes, sizeof bytes)) return std::nullopt;
  return static_cast<T>(decode(bytes, sizeof bytes, order));
}

}  // namespace

RandomAccessFile::RandomAccessFile(const std::string& path) : file_(path) {}

RandomAccessFile::~RandomAccessFile() = default;

bool RandomAccessFile::read(std::uint64_t offset, void* out, std::size_t count) const {
  // An empty range at the very end of the file passes this test, since offset may equal the size.
  if (!file_.isOpen() || offset > size() || size() - offset < count) return false;
  return file_.readAt(offset, out, count);
}

std::optional<std::vector<std::uint8_t>> RandomAccessFile::bytes(std::uint64_t offset, std::uint64_t count) const {
  // Checked before the vector is allocated, although read() checks again: a huge count taken from
  // a damaged file must not become a huge allocation.
  if (!file_.isOpen() || offset > size() || size() - offset < count) return std::nullopt;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(count));
  if (!read(offset, data.data(), data.size())) return std::nullopt;
  return data;
}

std::optional<std::uint16_t> RandomAccessFile::u16(std::uint64_t offset, ByteOrder order) const {
  return integerIn<std::uint16_t>(*this, offset, order);
}
std::optional<std::uint32_t> RandomAccessFile::u32(std::uint64_t offset, ByteOrder order) const {
  return integerIn<std::uint32_t>(*this, offset, order);
}
std::optional<std::uint64_t> RandomAccessFile::u64(std::uint64_t offset, ByteOrder order) const {
  return integerIn<std::uint64_t>(*this, offset, order);
}

std::optional<std::uint32_t> u32At(const std::vector<std::uint8_t>& data, std::uint64_t offset, ByteOrder order) {
  return integerAt<std::uint32_t>(data, offset, order);
}
std::optional<std::uint16_t> u16At(const std::vector<std::uint8_t>& data, std::uint64_t offset, ByteOrder order) {
  return integerAt<std::uint16_t>(data, offset, order);
}

}  // namespace FuntionImpl
