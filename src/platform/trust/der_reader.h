// A minimal, bounds-checked DER reader for the few structures OpenSSL has no type for.
// Definite lengths only, as DER requires. Any thread.
#pragma once

#include <cstdint>
#include <span>

namespace platform::trust {

inline constexpr std::uint8_t kDerSequence = 0x30;
inline constexpr std::uint8_t kDerOctetString = 0x04;
inline constexpr std::uint8_t kDerObjectIdentifier = 0x06;

struct DerElement {
  std::uint8_t tag = 0;
  std::span<const std::uint8_t> whole;    // tag, length and value
  std::span<const std::uint8_t> content;  // value only
};

class DerReader {
 public:
  explicit DerReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

  // Takes the next element; false (and nothing taken) when it is malformed or missing.
  bool next(DerElement& element);
  // Takes the next element and checks its tag.
  bool expect(std::uint8_t tag, DerElement& element) { return next(element) && element.tag == tag; }
  bool atEnd() const { return rest_.empty(); }

 private:
  std::span<const std::uint8_t> rest_;
};

}  // namespace platform::trust
