/*
 * Checks each requested range against the source's size before touching the output, so a bad
 * length neither allocates memory nor changes the caller's buffer.
 */
#include "platform/trust/byte_source.h"

#include <cstring>

namespace platform::trust {

bool ByteSource::readVector(std::uint64_t offset, std::uint64_t length, std::vector<std::uint8_t>& out) const {
  if (!rangeInside(offset, length, size())) return false;
  out.resize(static_cast<std::size_t>(length));
  return read(offset, out);
}

bool MemoryByteSource::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (!rangeInside(offset, out.size(), bytes_.size())) return false;
  // An empty span may hold a null pointer, which memcpy must not get.
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

}  // namespace platform::trust
