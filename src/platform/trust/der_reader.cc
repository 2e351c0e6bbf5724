/*
 * Splits one element at a time off the front of a byte span; the results are views into the
 * caller's bytes, which must outlive them.
 */
#include "platform/trust/der_reader.h"

namespace platform::trust {

bool DerReader::next(DerElement& element) {
  if (rest_.size() < 2) return false;
  const std::uint8_t tag = rest_[0];
  if ((tag & 0x1f) == 0x1f) return false;  // high tag numbers are not used here
  std::size_t header = 2;
  std::size_t length = rest_[1];
  // Long form: 82 01 2C means two length bytes, giving length 300 and header 4.
  if (length & 0x80) {
    const std::size_t lengthBytes = length & 0x7f;
    if (lengthBytes == 0 || lengthBytes > 4 || rest_.size() < 2 + lengthBytes) return false;
    length = 0;
    for (std::size_t i = 0; i < lengthBytes; ++i) length = length << 8 | rest_[2 + i];
    header += lengthBytes;
  }
  // The header is known to fit, so the subtraction cannot wrap.
  if (length > rest_.size() - header) return false;
  element.tag = tag;
  element.whole = rest_.first(header + length);
  element.content = rest_.subspan(header, length);
  rest_ = rest_.subspan(header + length);
  return true;
}

}  // namespace platform::trust
