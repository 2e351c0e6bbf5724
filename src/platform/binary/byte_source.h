// Bounded random access to the bytes of a file or a buffer: every read is checked against
// the source's size and fails as a whole (nothing read) when any byte of it lies outside.
// The parsers of executable formats read only through this, so a file is never loaded whole
// and a hostile offset cannot lead past the end. One thread at a time per source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace platform {

enum class ByteOrder { Little, Big };

// True when [offset, offset + length) lies inside a source of `size` bytes, without overflow.
inline bool rangeInside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` from `offset`; false when the range is not wholly inside the source.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

  // The bytes [offset, offset + length); false when out of range or longer than `limit`,
  // so that a length read from the file cannot ask for a large allocation.
  bool readVector(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out,
                  std::uint64_t limit = UINT64_MAX) const;
  std::optional<std::vector<std::uint8_t>> bytes(std::uint64_t offset, std::uint64_t length,
                                                 std::uint64_t limit = UINT64_MAX) const;

  std::optional<std::uint16_t> u16(std::uint64_t offset, ByteOrder order = ByteOrder::Little) const;
  std::optional<std::uint32_t> u32(std::uint64_t offset, ByteOrder order = ByteOrder::Little) const;
  std::optional<std::uint64_t> u64(std::uint64_t offset, ByteOrder order = ByteOrder::Little) const;
};

// Bytes already in memory (fuzzers, small blocks read out of a file). Does not own them.
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace platform
