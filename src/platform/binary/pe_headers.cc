/*
 * Walks the headers of a PE file with bounded reads and maps addresses in memory to offsets in the
 * file. readHeaders() comes first: the offsets it puts into Headers are where readDataDirectory()
 * and SectionTable::read() start. fileOffset() then answers from the sections that the last read()
 * accepted, and finds nothing after a failed one. Sums of 32-bit fields are made in 64 bits, so
 * large values from the file cannot wrap around to a small offset.
 */
#include "platform/binary/pe_headers.h"

#include <algorithm>
#include <array>

namespace platform::pe {
namespace {

constexpr std::uint64_t kPeOffsetField = 0x3c;
constexpr std::uint64_t kCoffHeaderSize = 20;
constexpr std::uint16_t kPe32Magic = 0x10b;
constexpr std::uint16_t kPe32PlusMagic = 0x20b;
constexpr std::uint64_t kCheckSumInOptionalHeader = 64;
constexpr std::uint64_t kDirectoryCountPe32 = 92;
// The four stack and heap sizes ahead of the count take 8 bytes each in PE32+ instead of 4, hence
// 92 + 16 = 108.
constexpr std::uint64_t kDirectoryCountPe32Plus = 108;
constexpr std::uint64_t kDirectoryEntrySize = 8;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kLargest32Bit = 0xFFFFFFFFu;

// Little-endian, without a bounds check: the caller must make sure that at + 3 lies inside bytes.
// Each byte is widened before its shift, since a promoted int would overflow at << 24.
std::uint32_t u32In(const std::vector<std::uint8_t>& bytes, std::uint64_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// How far a section reaches in memory: its virtual size, or its raw size when the linker
// left the virtual size empty.
std::uint64_t memoryExtent(const Section& section) {
  return section.virtualSize != 0 ? section.virtualSize : section.rawSize;
}

}  // namespace

HeadersResult readHeaders(const ByteSource& file, Headers& headers) {
  std::array<std::uint8_t, 2> mz{};
  if (!file.read(0, mz) || mz[0] != 'M' || mz[1] != 'Z') return HeadersResult::NotPe;
  const auto peOffset = file.u32(kPeOffsetField);
  std::array<std::uint8_t, 4> signature{};
  if (!peOffset || !file.read(*peOffset, signature) || signature != std::array<std::uint8_t, 4>{'P', 'E', 0, 0}) {
    return HeadersResult::NotPe;
  }

  // Up to here a NotPe result leaves the caller's headers untouched; from here on a Malformed one
  // may leave them partly filled.
  headers = {};
  // With a PE offset of 0x80 the COFF header is at 0x84 and the optional header at 0x98; for PE32
  // the directory count is then at 0xF4 and the first entry at 0xF8.
  headers.coffHeader = std::uint64_t{*peOffset} + 4;
  headers.optionalHeader = headers.coffHeader + kCoffHeaderSize;
  const auto sectionCount = file.u16(headers.coffHeader + 2);
  const auto optionalHeaderSize = file.u16(headers.coffHeader + 16);
  const auto magic = file.u16(headers.optionalHeader);
  if (!sectionCount || !optionalHeaderSize || !magic) return HeadersResult::Malformed;
  if (*magic != kPe32Magic && *magic != kPe32PlusMagic) return HeadersResult::Malformed;

  headers.format = *magic == kPe32Magic ? Format::Pe32 : Format::Pe32Plus;
  headers.sectionCount = *sectionCount;
  // Taken from the declared size, not from the format: the section table starts here, and
  // directory entries must end by here.
  headers.optionalHeaderEnd = headers.optionalHeader + *optionalHeaderSize;
  headers.checkSum = headers.optionalHeader + kCheckSumInOptionalHeader;
  const std::uint64_t countAt =
      headers.optionalHeader + (headers.format == Format::Pe32 ? kDirectoryCountPe32 : kDirectoryCountPe32Plus);
  const auto directoryCount = file.u32(countAt);
  if (!directoryCount) return HeadersResult::Malformed;
  headers.directoryCount = *directoryCount;
  headers.directories = countAt + 4;
  return HeadersResult::Ok;
}

DirectoryResult readDataDirectory(const ByteSource& file, const Headers& headers, std::uint32_t index,
                                  DataDirectory& directory) {
  directory = {};
  // Filled in even when the result is Absent. With directories at 0xF8, index 4 gives 0x118.
  directory.entry = headers.directories + kDirectoryEntrySize * index;
  // The count may claim more entries than the optional header holds; only those inside count.
  if (index >= headers.directoryCount || directory.entry + kDirectoryEntrySize > headers.optionalHeaderEnd) {
    return DirectoryResult::Absent;
  }
  const auto address = file.u32(directory.entry);
  const auto size = file.u32(directory.entry + 4);
  // The optional header's declared size may itself run past the end of the file, so an entry
  // inside it can still fail to read.
  if (!address || !size) return DirectoryResult::Unreadable;
  directory.address = *address;
  directory.size = *size;
  return DirectoryResult::Present;
}

bool SectionTable::read(const ByteSource& file, const Headers& headers) {
  // Cleared first and filled only at the end, so a failed read leaves an empty table, not the
  // previous file's sections.
  sections_.clear();
  std::vector<std::uint8_t> table;
  // The count is 16 bits: the table is at most 2.6 MB, and must lie in the file.
  if (!file.readVector(headers.optionalHeaderEnd, kSectionHeaderSize * headers.sectionCount, table)) return false;

  std::vector<Section> sections(headers.sectionCount);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::uint64_t at = i * kSectionHeaderSize;
    Section& section = sections[i];
    section.virtualSize = u32In(table, at + 8);
    section.virtualAddress = u32In(table, at + 12);
    section.rawSize = u32In(table, at + 16);
    section.rawOffset = u32In(table, at + 20);
    // A section may end exactly at 4 GiB: 0xFFFFF000 + 0x1000 passes, one byte more does not.
    if (std::uint64_t{section.virtualAddress} + memoryExtent(section) > kLargest32Bit + 1) return false;
    // A section without raw data takes no bytes from the file, so its raw offset is not checked.
    if (section.rawSize != 0 && (std::uint64_t{section.rawOffset} + section.rawSize > kLargest32Bit + 1 ||
                                 !rangeInside(section.rawOffset, section.rawSize, file.size()))) {
      return false;
    }
  }

  // One address must name one byte: sorted by address, each section ends before the next.
  std::vector<const Section*> byAddress;
  // Sorting pointers keeps the sections themselves in file order; sections must not grow while
  // these point into it.
  for (const Section& section : sections) byAddress.push_back(&section);
  std::sort(byAddress.begin(), byAddress.end(),
            [](const Section* a, const Section* b) { return a->virtualAddress < b->virtualAddress; });
  for (std::size_t i = 1; i < byAddress.size(); ++i) {
    const Section& before = *byAddress[i - 1];
    // Touching is allowed: 0x1000 bytes at 0x1000 may be followed by a section at 0x2000, but not
    // by one at 0x1FFF.
    if (std::uint64_t{before.virtualAddress} + memoryExtent(before) > byAddress[i]->virtualAddress) return false;
  }
  sections_ = std::move(sections);
  return true;
}

std::optional<std::uint64_t> SectionTable::fileOffset(std::uint32_t rva, std::uint64_t length) const {
  for (const Section& section : sections_) {
    if (rva < section.virtualAddress) continue;
    const std::uint64_t inside = rva - section.virtualAddress;
    // Only bytes backed by raw data have a place in the file, and the whole length must fit. With
    // address 0x1000, raw size 0x200 and raw offset 0x400, rva 0x1010 gives 0x410 for up to 0x1F0
    // bytes. Comparing with what is left avoids a sum that a huge length could overflow.
    if (inside > section.rawSize || length > section.rawSize - inside) continue;
    return std::uint64_t{section.rawOffset} + inside;
  }
  return std::nullopt;
}

}  // namespace platform::pe
