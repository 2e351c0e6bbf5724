// The version resource of a PE file: resource type 16 in the resource directory, whose
// data is a VS_VERSIONINFO block with the fixed file information as its value.
#include <algorithm>

#include "system/executable_version.h"

namespace FuntionImpl {
namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kVersionInfoName = 1;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;
constexpr std::uint64_t kFixedFileInfoSize = 52;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint32_t kLongestVersionBlock = 0xFFFF;  // its length is a 16-bit field

struct ResourceEntry {
  std::uint32_t name;
  std::uint32_t offset;
};

class PeImage {
 public:
  explicit PeImage(const RandomAccessFile& file) : file_(file) {}

  // The resource directory's file offset, after the headers.
  bool locateResources() {
    if (file_.u16(0) != 0x5A4D) return false;  // "MZ"
    const auto peOffset = file_.u32(0x3C);
    if (!peOffset || file_.u32(*peOffset) != 0x00004550) return false;  // "PE\0\0"
    const std::uint64_t coff = *peOffset + 4ull;
    const auto sectionCount = file_.u16(coff + 2);
    const auto optionalSize = file_.u16(coff + 16);
    const std::uint64_t optional = coff + 20;
    const auto magic = file_.u16(optional);
    if (!sectionCount || !optionalSize || !magic) return false;
    std::uint64_t countAt = 0;
    if (*magic == 0x10B) {
      countAt = 92;  // PE32
    } else if (*magic == 0x20B) {
      countAt = 108;  // PE32+
    } else {
      return false;
    }
    const std::uint64_t resourceEntry = countAt + 4 + 2 * 8;  // the third data directory
    const auto directoryCount = file_.u32(optional + countAt);
    if (!directoryCount || *directoryCount < 3 || resourceEntry + 8 > *optionalSize) return false;
    const auto resourceRva = file_.u32(optional + resourceEntry);
    if (!resourceRva || *resourceRva == 0) return false;
    sectionsAt_ = optional + *optionalSize;
    sectionCount_ = *sectionCount;
    const auto offset = fileOffset(*resourceRva, 16);
    if (!offset) return false;
    resources_ = *offset;
    return true;
  }

  std::optional<std::uint64_t> fileOffset(std::uint32_t rva, std::uint64_t length) const {
    for (std::uint32_t i = 0; i < sectionCount_; ++i) {
      const std::uint64_t header = sectionsAt_ + i * kSectionHeaderSize;
      const auto virtualSize = file_.u32(header + 8);
      const auto virtualAddress = file_.u32(header + 12);
      const auto rawSize = file_.u32(header + 16);
      const auto rawOffset = file_.u32(header + 20);
      if (!virtualSize || !virtualAddress || !rawSize || !rawOffset) return std::nullopt;
      if (rva < *virtualAddress) continue;
      const std::uint64_t inside = rva - *virtualAddress;
      if (inside + length > *rawSize) continue;
      return *rawOffset + inside;
    }
    return std::nullopt;
  }

  // The entries of the resource directory at `offset` from the directory's start.
  std::vector<ResourceEntry> directory(std::uint32_t offset) const {
    std::vector<ResourceEntry> entries;
    const std::uint64_t at = resources_ + offset;
    const auto named = file_.u16(at + 12);
    const auto numbered = file_.u16(at + 14);
    if (!named || !numbered) return entries;
    for (std::uint32_t i = 0; i < std::uint32_t{*named} + *numbered; ++i) {
      const auto name = file_.u32(at + 16 + i * 8ull);
      const auto target = file_.u32(at + 20 + i * 8ull);
      if (!name || !target) break;
      entries.push_back({*name, *target});
    }
    return entries;
  }

  // The data of the version resource: its name 1 when there, else its first name; the
  // first language.
  std::optional<std::vector<std::uint8_t>> versionResource() const {
    const auto types = directory(0);
    const auto type = std::find_if(types.begin(), types.end(), [](const ResourceEntry& entry) {
      return entry.name == kResourceTypeVersion && (entry.offset & kSubdirectoryFlag) != 0;
    });
    if (type == types.end()) return std::nullopt;
    const auto names = directory(type->offset & ~kSubdirectoryFlag);
    auto name = std::find_if(names.begin(), names.end(), [](const ResourceEntry& entry) {
      return entry.name == kVersionInfoName && (entry.offset & kSubdirectoryFlag) != 0;
    });
    if (name == names.end()) {
      name = std::find_if(names.begin(), names.end(),
                          [](const ResourceEntry& entry) { return (entry.offset & kSubdirectoryFlag) != 0; });
    }
    if (name == names.end()) return std::nullopt;
    const auto languages = directory(name->offset & ~kSubdirectoryFlag);
    const auto language = std::find_if(languages.begin(), languages.end(),
                                       [](const ResourceEntry& entry) { return (entry.offset & kSubdirectoryFlag) == 0; });
    if (language == languages.end()) return std::nullopt;
    const std::uint64_t dataEntry = resources_ + language->offset;
    const auto dataRva = file_.u32(dataEntry);
    const auto dataSize = file_.u32(dataEntry + 4);
    if (!dataRva || !dataSize) return std::nullopt;
    const std::uint32_t size = std::min(*dataSize, kLongestVersionBlock);
    const auto offset = fileOffset(*dataRva, size);
    if (!offset) return std::nullopt;
    return file_.bytes(*offset, size);
  }

 private:
  const RandomAccessFile& file_;
  std::uint64_t sectionsAt_ = 0;
  std::uint32_t sectionCount_ = 0;
  std::uint64_t resources_ = 0;
};

// VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" in UTF-16 with
// its zero, padding to 32 bits, then the fixed file information.
std::optional<FileVersionNumbers> fixedFileVersion(const std::vector<std::uint8_t>& block) {
  static constexpr char kKey[] = "VS_VERSION_INFO";
  constexpr std::uint64_t kKeyAt = 6;
  constexpr std::uint64_t kValueAt = (kKeyAt + sizeof kKey * 2 + 3) / 4 * 4;
  const auto valueLength = u16At(block, 2);
  if (!valueLength || *valueLength < kFixedFileInfoSize || block.size() < kValueAt + kFixedFileInfoSize) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < sizeof kKey; ++i) {
    if (u16At(block, kKeyAt + 2 * i) != static_cast<std::uint16_t>(kKey[i])) return std::nullopt;
  }
  if (u32At(block, kValueAt) != kFixedFileInfoSignature) return std::nullopt;
  return FileVersionNumbers{*u32At(block, kValueAt + 8), *u32At(block, kValueAt + 12)};
}

}  // namespace

std::optional<FileVersionNumbers> peFileVersion(const RandomAccessFile& file) {
  PeImage image(file);
  if (!image.locateResources()) return std::nullopt;
  const auto block = image.versionResource();
  if (!block) return std::nullopt;
  return fixedFileVersion(*block);
}

}  // namespace FuntionImpl
