/*
 * Builds a small PE image in memory, field by field, in the 32-bit or 64-bit layout. The buffer
 * starts zeroed, and short-lived writers fill in the DOS stub, PE header, optional header, section
 * header and section body at their fixed offsets. Fields that are skipped therefore read as zero.
 */
#include "minimal_pe.h"

#include <cstring>

namespace trust_testing {
namespace {

constexpr std::size_t kFileAlignment = 0x200;
constexpr std::uint32_t kSectionRva = 0x1000;

// Cursor over a buffer it doesn't own: each call writes at the current offset, moves on by the
// field's width and returns the writer for chaining. It never grows the buffer, so the caller
// sizes it first.
class Writer {
 public:
  explicit Writer(std::vector<std::uint8_t>& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  Writer& u8(std::uint8_t value) { return put(value, 1); }
  Writer& u16(std::uint16_t value) { return put(value, 2); }
  Writer& u32(std::uint32_t value) { return put(value, 4); }
  Writer& u64(std::uint64_t value) { return put(value, 8); }
  Writer& text(const char* value, std::size_t width) {
    std::memcpy(&bytes_[at_], value, std::strlen(value));
    // Moves by the field width, not the text length: "PE" in a field of 4 leaves two bytes as they
    // were, here zero.
    at_ += width;
    return *this;
  }
  Writer& skip(std::size_t count) {
    at_ += count;
    return *this;
  }

 private:
  Writer& put(std::uint64_t value, std::size_t width) {
    // Little-endian, lowest byte first: 0x14c as u16 becomes 4c 01.
    for (std::size_t i = 0; i < width; ++i) bytes_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  std::vector<std::uint8_t>& bytes_;
  std::size_t at_;
};

}  // namespace

// The directories start 96 or 112 bytes into the optional header, and the certificate table is the
// entry at index 4, with 8 bytes per entry. Pe32 gives 0x58 + 96 + 32 = 0xD8, Pe32Plus 0xE8.
std::size_t certificateEntryOffset(PeFormat format) {
  return kOptionalHeaderOffset + (format == PeFormat::Pe32 ? 96 : 112) + 4 * 8;
}

std::vector<std::uint8_t> minimalPe(PeFormat format) {
  const bool plus = format == PeFormat::Pe32Plus;
  std::vector<std::uint8_t> image(kSectionOffset + kFileAlignment, 0);
  Writer(image, 0).text("MZ", 2);
  Writer(image, 0x3c).u32(kPeHeaderOffset);

  Writer(image, kPeHeaderOffset)
      .text("PE", 4)
      .u16(plus ? 0x8664 : 0x14c)  // machine
      .u16(1)                      // sections
      .skip(12)
      .u16(plus ? 0xF0 : 0xE0)     // optional header size
      .u16(plus ? 0x22 : 0x102);   // executable image

  Writer optional(image, kOptionalHeaderOffset);
  optional.u16(plus ? 0x20b : 0x10b).u8(14).u8(0).u32(kFileAlignment).u32(0).u32(0).u32(kSectionRva).u32(kSectionRva);
  // PE32+ has no base-of-data field and a 64-bit image base, so both branches write 8 bytes and
  // the fields after them line up.
  if (plus) {
    optional.u64(0x140000000);
  } else {
    optional.u32(0x2000).u32(0x400000);  // base of data, image base
  }
  optional.u32(0x1000).u32(kFileAlignment)      // section and file alignment
      .u16(6).u16(0).u16(0).u16(0).u16(6).u16(0)  // OS, image and subsystem versions
      .u32(0).u32(0x2000).u32(kSectionOffset)      // reserved, image size, headers size
      .u32(0).u16(3).u16(plus ? 0x8160 : 0x8140);  // checksum, console subsystem, DLL characteristics
  // Stack and heap reserve and commit sizes are 8 bytes each in PE32+ instead of 4. These 16 extra
  // bytes are the difference between 112 and 96 in certificateEntryOffset().
  if (plus) {
    optional.u64(0x100000).u64(0x1000).u64(0x100000).u64(0x1000);
  } else {
    optional.u32(0x100000).u32(0x1000).u32(0x100000).u32(0x1000);
  }
  optional.u32(0).u32(16);  // loader flags, data directories (all empty)

  // The section header follows the optional header directly, so this distance must equal the
  // optional header size written above: 96 + 16 * 8 = 0xE0, or 112 + 16 * 8 = 0xF0.
  Writer(image, kOptionalHeaderOffset + (plus ? 0xF0 : 0xE0))
      .text(".text", 8)
      .u32(kFileAlignment).u32(kSectionRva).u32(kFileAlignment).u32(kSectionOffset)
      .skip(12)
      .u32(0x60000020);  // code, execute, read

  for (std::size_t i = 0; i < kFileAlignment; ++i) image[kSectionOffset + i] = static_cast<std::uint8_t>(i * 7 + 1);
  image[kSectionOffset] = 0xc3;  // ret
  return image;
}

}  // namespace trust_testing
