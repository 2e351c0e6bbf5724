#include "executable_images.h"

namespace testing_support {
namespace {

// Writes integers into a growing image at given offsets.
class Image {
 public:
  explicit Image(bool bigEndian = false) : bigEndian_(bigEndian) {}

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

std::string peImage(const PeImageOptions& options) {
  Image image;
  image.text(0, "MZ");
  image.u32(0x3C, 0x40);
  image.text(0x40, std::string("PE\0\0", 4));
  const std::size_t coff = 0x44;
  const std::size_t optional = coff + 20;
  const std::size_t optionalSize = options.pe32Plus ? 240 : 224;
  image.u16(coff, options.pe32Plus ? 0x8664 : 0x14C);
  image.u16(coff + 2, 1);  // one section
  image.u16(coff + 16, optionalSize);
  image.u16(optional, options.pe32Plus ? 0x20B : 0x10B);
  const std::size_t directories = optional + (options.pe32Plus ? 112 : 96);
  image.u32(directories - 4, 16);

  constexpr std::uint32_t kRva = 0x1000;
  constexpr std::size_t kRaw = 0x200;
  // The resource tree: type 16, then the name, then language 0x409, then the data entry.
  constexpr std::size_t kNames = 0x18;
  constexpr std::size_t kLanguages = 0x30;
  constexpr std::size_t kDataEntry = 0x48;
  constexpr std::size_t kBlock = 0x58;
  image.u16(kRaw + 14, 1);
  image.u32(kRaw + 16, options.withVersionResource ? 16 : 3);  // 3: an icon instead
  image.u32(kRaw + 20, 0x80000000u | kNames);
  image.u16(kRaw + kNames + 14, 1);
  image.u32(kRaw + kNames + 16, options.resourceName);
  image.u32(kRaw + kNames + 20, 0x80000000u | kLanguages);
  image.u16(kRaw + kLanguages + 14, 1);
  image.u32(kRaw + kLanguages + 16, 0x409);
  image.u32(kRaw + kLanguages + 20, kDataEntry);

  // VS_VERSIONINFO with its fixed file information and no children.
  const std::string key = "VS_VERSION_INFO";
  const std::size_t block = kRaw + kBlock;
  const std::size_t value = block + 40;
  const std::size_t blockSize = 40 + 52;
  image.u16(block, blockSize);
  image.u16(block + 2, 52);
  for (std::size_t i = 0; i < key.size(); ++i) image.u16(block + 6 + 2 * i, static_cast<unsigned char>(key[i]));
  image.u32(value, options.signature);
  image.u32(value + 4, 0x00010000);
  image.u32(value + 8, options.fileVersionMs);
  image.u32(value + 12, options.fileVersionLs);
  image.u32(value + 16, options.fileVersionMs);
  image.u32(value + 20, options.fileVersionLs);
  image.u32(value + 48, 0);  // the file date closes the fixed file information
  image.u32(kRaw + kDataEntry, kRva + kBlock);
  image.u32(kRaw + kDataEntry + 4, blockSize);

  const std::size_t rawSize = kBlock + blockSize;
  image.u32(directories + 16, kRva);
  image.u32(directories + 20, rawSize);
  const std::size_t section = optional + optionalSize;
  image.text(section, ".rsrc");
  image.u32(section + 8, rawSize);
  image.u32(section + 12, kRva);
  image.u32(section + 16, rawSize);
  image.u32(section + 20, kRaw);
  return image.bytes();
}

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
  const std::size_t note = headerSize + entrySize;

  const std::string owner = options.owner + std::string(1, '\0');
  const std::size_t ownerPadded = (owner.size() + 3) / 4 * 4;
  image.u32(note, owner.size());
  image.u32(note + 4, 16);
  image.u32(note + 8, options.type);
  image.text(note + 12, owner);
  const std::size_t descriptor = note + 12 + ownerPadded;
  image.u32(descriptor, options.fileVersionMs);
  image.u32(descriptor + 4, options.fileVersionLs);
  image.u32(descriptor + 8, options.fileVersionMs);
  image.u32(descriptor + 12, options.fileVersionLs);
  const std::size_t noteSize = descriptor + 16 - note;

  const auto address = [&](std::size_t offset, std::uint64_t value) {
    wide ? image.u64(offset, value) : image.u32(offset, value);
  };
  if (options.inSectionsOnly) {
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
