/*
 * Builds small PE images in memory, 32-bit or 64-bit, with one code section and, when the layout
 * asks for it, a resource section holding a version block. The headers go into a zero-filled
 * buffer at fixed offsets, so fields that are skipped read as zero. The resource section is
 * appended last, and its length then goes back into the data directory and its section header. The
 * offset functions serve both the builder and callers that want to patch a finished image with the
 * set and get helpers.
 */
#include "support/pe_builder.h"

#include <cstring>

namespace testing_support {
namespace {

constexpr std::size_t kFileAlignment = 0x200;
constexpr std::uint32_t kCodeRva = 0x1000;
constexpr std::uint32_t kResourceRva = 0x2000;
// In the file the resources follow the single 0x200-byte code block directly, while in memory they
// start a whole 0x1000 page after the code.
constexpr std::size_t kResourceOffset = kSectionOffset + kFileAlignment;

// Writes little-endian fields one after the other into a sized image.
class Writer {
 public:
  Writer(std::vector<std::uint8_t>& bytes, std::size_t at) : bytes_(bytes), at_(at) {}
  Writer& u8(std::uint8_t value) { return put(value, 1); }
  Writer& u16(std::uint16_t value) { return put(value, 2); }
  Writer& u32(std::uint32_t value) { return put(value, 4); }
  Writer& u64(std::uint64_t value) { return put(value, 8); }
  // Copies the characters without their final zero and then moves on by the full width, so "PE"
  // with width 4 relies on two zero bytes already there. Neither this nor skip grows the buffer.
  Writer& text(const char* value, std::size_t width) {
    std::memcpy(&bytes_[at_], value, std::strlen(value));
    at_ += width;
    return *this;
  }
  Writer& skip(std::size_t count) {
    at_ += count;
    return *this;
  }

 private:
  Writer& put(std::uint64_t value, std::size_t width) {
    // Growing may move the vector's storage, which is harmless because the writer keeps an index
    // and not a pointer.
    if (bytes_.size() < at_ + width) bytes_.resize(at_ + width, 0);
    for (std::size_t i = 0; i < width; ++i) bytes_[at_++] = static_cast<std::uint8_t>(value >> (8 * i));
    return *this;
  }
  std::vector<std::uint8_t>& bytes_;
  std::size_t at_;
};

// The resource tree (type, name, language, data entry) and the version block after it;
// returns its length.
std::size_t writeVersionResource(std::vector<std::uint8_t>& image, const PeVersionResource& resource) {
  // Each directory takes 16 bytes of header and one 8-byte entry, hence steps of 0x18; the data
  // entry takes 16 more, which puts the block at 0x58. The block's 40 bytes before the fixed
  // information are 6 of lengths and type, 30 of key, 2 of terminator and 2 of padding.
  constexpr std::size_t kNames = 0x18;
  constexpr std::size_t kLanguages = 0x30;
  constexpr std::size_t kDataEntry = 0x48;
  constexpr std::size_t kBlock = 0x58;
  constexpr std::size_t kBlockSize = 40 + 52;
  constexpr std::uint32_t kSubdirectory = 0x80000000u;
  const std::size_t at = kResourceOffset;
  // Offset 14 is the count of entries with numeric ids. The high bit marks an offset that leads to
  // another directory; the language entry lacks it because it leads to the data entry.
  Writer(image, at + 14).u16(1).u32(resource.type).u32(kSubdirectory | kNames);
  Writer(image, at + kNames + 14).u16(1).u32(resource.name).u32(kSubdirectory | kLanguages);
  Writer(image, at + kLanguages + 14).u16(1).u32(0x409).u32(kDataEntry);
  // Unlike the tree's offsets, which count from the section start, this is an address in the
  // loaded image: 0x2000 + 0x58 = 0x2058.
  Writer(image, at + kDataEntry).u32(kResourceRva + kBlock).u32(kBlockSize);

  // VS_VERSIONINFO: length, value length, type, the key in UTF-16, then the fixed file
  // information (signature, structure version, file and product versions, ..., date).
  Writer block(image, at + kBlock);
  block.u16(kBlockSize).u16(52).u16(0);
  for (const char c : std::string("VS_VERSION_INFO")) block.u16(static_cast<std::uint8_t>(c));
  block.u16(0).u16(0);  // the key's zero, padding to 32 bits
  block.u32(resource.signature).u32(0x00010000);
  block.u32(resource.fileVersionMs).u32(resource.fileVersionLs);
  block.u32(resource.fileVersionMs).u32(resource.fileVersionLs);
  // The 24 bytes written, 24 skipped and 4 written here make up the 52 of the fixed information.
  // The last write also grows the buffer over the skipped part.
  block.skip(24).u32(0);
  return kBlock + kBlockSize;
}

}  // namespace

// The fixed fields take 96 or 112 bytes and the 16 directories 8 each: 96 + 128 = 0xE0, 112 + 128
// = 0xF0.
std::size_t optionalHeaderSize(PeFormat format) { return format == PeFormat::Pe32 ? 0xE0 : 0xF0; }

std::size_t dataDirectoryOffset(PeFormat format, std::size_t index) {
  return kOptionalHeaderOffset + (format == PeFormat::Pe32 ? 96 : 112) + 8 * index;
}

std::size_t certificateEntryOffset(PeFormat format) { return dataDirectoryOffset(format, 4); }

std::size_t sectionHeaderOffset(PeFormat format, std::size_t index) {
  return kOptionalHeaderOffset + optionalHeaderSize(format) + kSectionHeaderSize * index;
}

std::vector<std::uint8_t> buildPe(const PeLayout& layout) {
  const bool plus = layout.format == PeFormat::Pe32Plus;
  const bool resources = layout.versionResource.has_value();
  std::vector<std::uint8_t> image(kSectionOffset + kFileAlignment, 0);
  Writer(image, 0).text("MZ", 2);
  Writer(image, 0x3c).u32(kPeHeaderOffset);

  Writer(image, kPeHeaderOffset)
      .text("PE", 4)
      .u16(plus ? 0x8664 : 0x14c)  // machine
      .u16(resources ? 2 : 1)      // sections
      .skip(12)
      .u16(static_cast<std::uint16_t>(optionalHeaderSize(layout.format)))
      .u16(plus ? 0x22 : 0x102);  // executable image

  Writer optional(image, kOptionalHeaderOffset);
  optional.u16(plus ? 0x20b : 0x10b).u8(14).u8(0).u32(kFileAlignment).u32(0).u32(0).u32(kCodeRva).u32(kCodeRva);
  if (plus) {
    optional.u64(0x140000000);
  } else {
    optional.u32(0x2000).u32(0x400000);  // base of data, image base
  }
  // The image size counts one 0x1000 page for the headers and one for each section, so 0x2000
  // without resources and 0x3000 with them.
  optional.u32(0x1000).u32(kFileAlignment)           // section and file alignment
      .u16(6).u16(0).u16(0).u16(0).u16(6).u16(0)     // OS, image and subsystem versions
      .u32(0).u32(resources ? 0x3000 : 0x2000).u32(kSectionOffset)  // reserved, image size, headers size
      .u32(0).u16(3).u16(plus ? 0x8160 : 0x8140);    // checksum, console subsystem, DLL characteristics
  if (plus) {
    optional.u64(0x100000).u64(0x1000).u64(0x100000).u64(0x1000);
  } else {
    optional.u32(0x100000).u32(0x1000).u32(0x100000).u32(0x1000);
  }
  // The fields now end at 96 or 112 bytes, exactly where dataDirectoryOffset places entry 0. The
  // entries stay zero unless filled in later.
  optional.u32(0).u32(16);  // loader flags, data directories

  Writer(image, sectionHeaderOffset(layout.format, 0))
      .text(".text", 8)
      .u32(kFileAlignment).u32(kCodeRva).u32(kFileAlignment).u32(kSectionOffset)
      .skip(12)
      .u32(0x60000020);  // code, execute, read
  for (std::size_t i = 0; i < kFileAlignment; ++i) image[kSectionOffset + i] = static_cast<std::uint8_t>(i * 7 + 1);
  // The entry point is the first byte of the code section, so this replaces the first byte of the
  // pattern.
  image[kSectionOffset] = 0xc3;  // ret

  if (resources) {
    const std::size_t length = writeVersionResource(image, *layout.versionResource);
    const auto size = static_cast<std::uint32_t>(length);
    Writer(image, dataDirectoryOffset(layout.format, 2)).u32(kResourceRva).u32(size);
    Writer(image, sectionHeaderOffset(layout.format, 1))
        .text(".rsrc", 8)
        .u32(size).u32(kResourceRva).u32(size).u32(kResourceOffset)
        .skip(12)
        .u32(0x40000040);  // initialised data, read
  }
  return image;
}

std::vector<std::uint8_t> buildPe(PeFormat format) {
  PeLayout layout;
  layout.format = format;
  return buildPe(layout);
}

std::string asText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Writes in place and never grows the vector, so both bytes must already exist; setU32 needs four
// in the same way.
void setU16(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint16_t value) {
  for (int i = 0; i < 2; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void setU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getU32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  // Going from the last byte down leaves the first one lowest: 78 56 34 12 gives 0x12345678.
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

}  // namespace testing_support
