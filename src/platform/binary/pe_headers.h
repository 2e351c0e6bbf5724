// Walks the headers of a PE file (32- or 64-bit): DOS header, PE signature, COFF header,
// optional header, data directories and section table, and maps an RVA to a file offset.
// It reads only through a ByteSource and refuses what does not fit: headers cut short,
// directories or sections pointing past the file's end, tables larger than the file,
// overlapping sections, ends that overflow 32 bits. The version reader and the signature
// check both stand on it. Reentrant.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/binary/byte_source.h"

namespace platform::pe {

enum class Format { Pe32, Pe32Plus };

// File offsets of what the headers hold, and the counts as the file states them.
struct Headers {
  Format format = Format::Pe32;
  std::uint64_t coffHeader = 0;
  std::uint16_t sectionCount = 0;
  std::uint64_t optionalHeader = 0;
  std::uint64_t optionalHeaderEnd = 0;  // where the section table begins
  std::uint64_t checkSum = 0;
  std::uint32_t directoryCount = 0;
  std::uint64_t directories = 0;  // the first data directory entry
};

enum class HeadersResult {
  Ok,
  NotPe,      // no MZ / PE signature: another kind of file
  Malformed,  // a PE file whose headers are cut short or of an unknown kind
};

HeadersResult readHeaders(const ByteSource& file, Headers& headers);

// Indexes of the data directories used here.
inline constexpr std::uint32_t kResourceDirectory = 2;
inline constexpr std::uint32_t kSecurityDirectory = 4;

struct DataDirectory {
  std::uint64_t entry = 0;  // file offset of the 8-byte entry itself
  std::uint32_t address = 0;
  std::uint32_t size = 0;
};

enum class DirectoryResult {
  Present,
  Absent,      // the header has no room for this entry (count or optional header size)
  Unreadable,  // the entry lies past the file's end
};

DirectoryResult readDataDirectory(const ByteSource& file, const Headers& headers, std::uint32_t index,
                                  DataDirectory& directory);

struct Section {
  std::uint32_t virtualAddress = 0;
  std::uint32_t virtualSize = 0;
  std::uint32_t rawSize = 0;
  std::uint32_t rawOffset = 0;
};

class SectionTable {
 public:
  // False when the table does not lie wholly in the file, a section's ends overflow 32
  // bits, its raw data lies past the file's end, or two sections overlap in memory.
  bool read(const ByteSource& file, const Headers& headers);

  const std::vector<Section>& sections() const { return sections_; }
  // The file offset of [rva, rva + length), which must lie in the raw data of one section.
  std::optional<std::uint64_t> fileOffset(std::uint32_t rva, std::uint64_t length) const;

 private:
  std::vector<Section> sections_;
};

}  // namespace platform::pe
