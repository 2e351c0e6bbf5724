// The version resource of a PE file: resource type 16 in the resource directory, whose
// data is a VS_VERSIONINFO block with the fixed file information as its value.
#include <algorithm>

#include "platform/binary/pe_headers.h"
#include "system/executable_version.h"

namespace FuntionImpl {
namespace {

constexpr std::uint32_t kResourceTypeVersion = 16;
constexpr std::uint32_t kVersionInfoName = 1;
constexpr std::uint32_t kSubdirectoryFlag = 0x80000000u;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BDu;
constexpr std::uint64_t kFixedFileInfoSize = 52;
constexpr std::uint32_t kLongestVersionBlock = 0xFFFF;  // its length is a 16-bit field

struct ResourceEntry {
  std::uint32_t name;
  std::uint32_t offset;
};

// The resource tree of a PE file, found through the header walker.
class PeResources {
 public:
  explicit PeResources(const platform::ByteSource& file) : file_(file) {}

  // The resource directory's file offset, after the headers.
  bool locate() {
    namespace pe = platform::pe;
    pe::Headers headers;
    pe::DataDirectory resources;
    if (pe::readHeaders(file_, headers) != pe::HeadersResult::Ok ||
        pe::readDataDirectory(file_, headers, pe::kResourceDirectory, resources) != pe::DirectoryResult::Present ||
        resources.address == 0 || !sections_.read(file_, headers)) {
      return false;
    }
    const auto offset = sections_.fileOffset(resources.address, 16);
    if (!offset) return false;
    resources_ = *offset;
    return true;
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
    const auto offset = sections_.fileOffset(*dataRva, size);
    if (!offset) return std::nullopt;
    return file_.bytes(*offset, size);
  }

 private:
  const platform::ByteSource& file_;
  platform::pe::SectionTable sections_;
  std::uint64_t resources_ = 0;
};

// VS_VERSIONINFO: length, value length, type, the key "VS_VERSION_INFO" in UTF-16 with
// its zero, padding to 32 bits, then the fixed file information.
std::optional<FileVersionNumbers> fixedFileVersion(const std::vector<std::uint8_t>& bytes) {
  const platform::MemoryByteSource block(bytes);
  static constexpr char kKey[] = "VS_VERSION_INFO";
  constexpr std::uint64_t kKeyAt = 6;
  constexpr std::uint64_t kValueAt = (kKeyAt + sizeof kKey * 2 + 3) / 4 * 4;
  const auto valueLength = block.u16(2);
  if (!valueLength || *valueLength < kFixedFileInfoSize || block.size() < kValueAt + kFixedFileInfoSize) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < sizeof kKey; ++i) {
    if (block.u16(kKeyAt + 2 * i) != static_cast<std::uint16_t>(kKey[i])) return std::nullopt;
  }
  if (block.u32(kValueAt) != kFixedFileInfoSignature) return std::nullopt;
  return FileVersionNumbers{*block.u32(kValueAt + 8), *block.u32(kValueAt + 12)};
}

}  // namespace

std::optional<FileVersionNumbers> peFileVersion(const platform::ByteSource& file) {
  PeResources resources(file);
  if (!resources.locate()) return std::nullopt;
  const auto block = resources.versionResource();
  if (!block) return std::nullopt;
  return fixedFileVersion(*block);
}

}  // namespace FuntionImpl
