// The version note of our ELF executables, found through the program headers (PT_NOTE)
// or, failing that, the section headers (SHT_NOTE).
#include <algorithm>
#include <array>
#include <cstring>

#include "system/executable_version.h"

namespace FuntionImpl {
namespace {

constexpr std::uint32_t kProgramNote = 4;
constexpr std::uint32_t kSectionNote = 7;
// Upper bound of 1 MiB handed to the read of a note area, whose size comes from the file itself.
constexpr std::uint64_t kLongestNoteArea = 1 << 20;

struct NoteArea {
  std::uint64_t offset;
  std::uint64_t size;
  std::uint64_t alignment;
};

// Reads the parts of an ELF file that lead to its notes. readHeader must succeed before the other
// methods are called, since it sets the word width and byte order they read with. The file is held
// by reference and must outlive the object.
class ElfImage {
 public:
  explicit ElfImage(const platform::ByteSource& file) : file_(file) {}

  bool readHeader() {
    std::array<std::uint8_t, 16> ident{};
    if (!file_.read(0, ident) || std::memcmp(ident.data(), "\x7f" "ELF", 4) != 0) return false;
    // Byte 4 tells 32-bit (1) from 64-bit (2) files, byte 5 little-endian (1) from big-endian (2);
    // other values are refused.
    if (ident[4] != 1 && ident[4] != 2) return false;
    if (ident[5] != 1 && ident[5] != 2) return false;
    wide_ = ident[4] == 2;
    order_ = ident[5] == 1 ? platform::ByteOrder::Little : platform::ByteOrder::Big;
    return true;
  }

  // Collects the note entries of one table, the section headers or the program headers. The field
  // offsets differ by table and by word width; a section's type comes after its name, hence the 4.
  // An unreadable table gives an empty list, and an unreadable entry is skipped.
  std::vector<NoteArea> noteAreas(bool fromSections) const {
    std::vector<NoteArea> areas;
    // ELF64 / ELF32 header fields: table offset, entry size, entry count.
    const auto tableOffset = address(fromSections ? (wide_ ? 40 : 32) : (wide_ ? 32 : 28));
    const auto entrySize = file_.u16(fromSections ? (wide_ ? 58 : 46) : (wide_ ? 54 : 42), order_);
    const auto count = file_.u16(fromSections ? (wide_ ? 60 : 48) : (wide_ ? 56 : 44), order_);
    // A table offset of 0 is how ELF says that the file has no such table.
    if (!tableOffset || !entrySize || !count || *tableOffset == 0) return areas;
    for (std::uint32_t i = 0; i < *count; ++i) {
      const std::uint64_t entry = *tableOffset + std::uint64_t{i} * *entrySize;
      const auto type = file_.u32(entry + (fromSections ? 4 : 0), order_);
      if (!type || *type != (fromSections ? kSectionNote : kProgramNote)) continue;
      std::optional<std::uint64_t> offset;
      std::optional<std::uint64_t> size;
      std::optional<std::uint64_t> alignment;
      if (fromSections) {
        offset = address(entry + (wide_ ? 24 : 16));
        size = address(entry + (wide_ ? 32 : 20));
        alignment = address(entry + (wide_ ? 48 : 32));
      } else {
        offset = address(entry + (wide_ ? 8 : 4));
        size = address(entry + (wide_ ? 32 : 16));
        alignment = address(entry + (wide_ ? 48 : 28));
      }
      if (offset && size && alignment) areas.push_back({*offset, *size, *alignment});
    }
    return areas;
  }

  // Walks the notes of one area, each made of three 32-bit words (name size, descriptor size,
  // type), the name and the descriptor. With an 8-byte name and a 16-byte descriptor, a note at 0
  // has its name at 12 and its descriptor at 20, and the next note starts at 36.
  std::optional<FileVersionNumbers> versionNote(const NoteArea& area) const {
    const auto data = file_.bytes(area.offset, area.size, kLongestNoteArea);
    if (!data) return std::nullopt;
    const platform::MemoryByteSource notes(*data);
    // Values other than 8, 0 included, count as 4, so the division in `padded` never has a zero
    // divisor. With 4, a length of 5 becomes 8.
    const std::uint64_t align = area.alignment == 8 ? 8 : 4;
    const auto padded = [align](std::uint64_t length) { return (length + align - 1) / align * align; };
    // sizeof counts the closing null, as the name size in a note does: 7 letters and the null make
    // 8.
    constexpr std::uint64_t kOwnerSize = sizeof kVersionNoteOwner;
    // The condition guarantees the 12 header bytes, which is why the three reads below are
    // dereferenced without a test.
    for (std::uint64_t at = 0; at + 12 <= data->size();) {
      const std::uint64_t nameSize = *notes.u32(at, order_);
      const std::uint64_t descriptorSize = *notes.u32(at + 4, order_);
      const std::uint32_t type = *notes.u32(at + 8, order_);
      const std::uint64_t name = at + 12;
      const std::uint64_t descriptor = name + padded(nameSize);
      // The first comparison must come first: it keeps the unsigned subtraction from wrapping. A
      // note that runs past the area ends the walk.
      if (descriptor > data->size() || padded(descriptorSize) > data->size() - descriptor) break;
      // Eight bytes are enough because only the first two words, the file version, are read.
      if (type == kVersionNoteType && nameSize == kOwnerSize && descriptorSize >= 8 &&
          std::memcmp(data->data() + name, kVersionNoteOwner, kOwnerSize) == 0) {
        return FileVersionNumbers{*notes.u32(descriptor, order_), *notes.u32(descriptor + 4, order_)};
      }
      // Advances by at least the 12 header bytes, so even notes with zero sizes can't stall the
      // loop.
      at = descriptor + padded(descriptorSize);
    }
    return std::nullopt;
  }

 private:
  // Reads a field that is 8 bytes wide in ELF64 and 4 in ELF32, widened to 64 bits so that callers
  // need no second case.
  std::optional<std::uint64_t> address(std::uint64_t offset) const {
    if (wide_) return file_.u64(offset, order_);
    const auto narrow = file_.u32(offset, order_);
    return narrow ? std::optional<std::uint64_t>(*narrow) : std::nullopt;
  }

  const platform::ByteSource& file_;
  bool wide_ = false;
  platform::ByteOrder order_ = platform::ByteOrder::Little;
};

}  // namespace

std::optional<FileVersionNumbers> elfFileVersion(const platform::ByteSource& file) {
  ElfImage image(file);
  if (!image.readHeader()) return std::nullopt;
  // The section headers are tried only when no program header led to a version; the first matching
  // note wins.
  for (const bool fromSections : {false, true}) {
    for (const auto& area : image.noteAreas(fromSections)) {
      if (auto version = image.versionNote(area)) return version;
    }
  }
  return std::nullopt;
}

}  // namespace FuntionImpl
