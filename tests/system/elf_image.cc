/*
 * Builds a minimal ELF file that carries one version note: the file header, a single table entry
 * right behind it, then the note. The entry is a program header or, with inSectionsOnly, a section
 * header, and the options also choose the 32- or 64-bit layout and the byte order. Fields not
 * written stay zero, because the image grows with zero bytes.
 */
#include "elf_image.h"

namespace testing_support {
namespace {

// Writes integers into a growing image at given offsets.
class Image {
 public:
  explicit Image(bool bigEndian = false) : bigEndian_(bigEndian) {}

  // Writes the low bytes of value in the image's byte order. For 0x0102 in two bytes, big-endian
  // shifts by 8 first and stores 01 02; little-endian stores 02 01.
  void put(std::size_t offset, std::uint64_t value, int bytes) {
    if (bytes_.size() < offset + bytes) bytes_.resize(offset + bytes, '\0');
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (bigEndian_ ? bytes - 1 - i : i);
      bytes_[offset + i] = static_cast<char>((value >> shift) & 0xFF);
    }
  }
  void u16(std::size_t offset, std::uint64_t value) { put(offset, value, 2); }
  void u32(std::size_t offset, std::uint64_t value) { put(offset, value, 4); }
  void u64(std::size_t offset, std::uint64_t value) { put(offset, value, 8); }
  void text(std::size_t offset, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) put(offset + i, static_cast<unsigned char>(text[i]), 1);
  }

  std::string bytes() const { return bytes_; }

 private:
  bool bigEndian_;
  std::string bytes_;
};

}  // namespace

std::string elfImage(const ElfImageOptions& options) {
  Image image(options.bigEndian);
  const bool wide = options.elf64;
  image.text(0, "\x7f" "ELF");
  image.put(4, wide ? 2 : 1, 1);
  image.put(5, options.bigEndian ? 2 : 1, 1);
  image.put(6, 1, 1);
  image.u16(16, 2);  // an executable
  const std::size_t headerSize = wide ? 64 : 52;
  const std::size_t entrySize = wide ? (options.inSectionsOnly ? 64 : 56) : (options.inSectionsOnly ? 40 : 32);
  // With a 64-bit program header the note starts at 64 + 56 = 120.
  const std::size_t note = headerSize + entrySize;

  const std::string owner = options.owner + std::string(1, '\0');
  // The descriptor must start on a 4-byte boundary: a five-letter owner takes 6 bytes with its
  // zero and is padded to 8.
  const std::size_t ownerPadded = (owner.size() + 3) / 4 * 4;
  // The stated size counts the ending zero but not the padding.
  image.u32(note, owner.size());
  image.u32(note + 4, 16);
  image.u32(note + 8, options.type);
  image.text(note + 12, owner);
  const std::size_t descriptor = note + 12 + ownerPadded;
  image.u32(descriptor, options.fileVersionMs);
  image.u32(descriptor + 4, options.fileVersionLs);
  // The same pair again fills the 16 bytes announced as the descriptor's size.
  image.u32(descriptor + 8, options.fileVersionMs);
  image.u32(descriptor + 12, options.fileVersionLs);
  const std::size_t noteSize = descriptor + 16 - note;

  // For fields whose width follows the layout: 8 bytes in ELF64, 4 in ELF32.
  const auto address = [&](std::size_t offset, std::uint64_t value) {
    wide ? image.u64(offset, value) : image.u32(offset, value);
  };
  if (options.inSectionsOnly) {
    // The program header fields stay zero here, so a reader that looks at program headers alone
    // finds no note.
    address(wide ? 40 : 32, headerSize);
    image.u16(wide ? 58 : 46, entrySize);
    image.u16(wide ? 60 : 48, 1);
    const std::size_t entry = headerSize;
    image.u32(entry + 4, 7);  // SHT_NOTE
    address(entry + (wide ? 24 : 16), note);
    address(entry + (wide ? 32 : 20), noteSize);
    address(entry + (wide ? 48 : 32), 4);
  } else {
    address(wide ? 32 : 28, headerSize);
    image.u16(wide ? 54 : 42, entrySize);
    image.u16(wide ? 56 : 44, 1);
    const std::size_t entry = headerSize;
    image.u32(entry, 4);  // PT_NOTE
    address(entry + (wide ? 8 : 4), note);
    address(entry + (wide ? 32 : 16), noteSize);
    address(entry + (wide ? 48 : 28), 4);
  }
  return image.bytes();
}

}  // namespace testing_support
