// Bounded random access to the bytes of a file under verification. The parsers read only
// through this, so a file is never loaded whole and every read is checked against its size.
// One thread at a time per source.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform::trust {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Fills `out` from `offset`; false when the range is not wholly inside the source.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;

  // The bytes [offset, offset + length), or nothing when out of range.
  bool readVector(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) const;
};

// Bytes already in memory (fuzzers, small files).
class MemoryByteSource final : public ByteSource {
 public:
  explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// True when [offset, offset + length) lies inside a source of `size` bytes, without overflow.
inline bool rangeInside(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

}  // namespace platform::trust
