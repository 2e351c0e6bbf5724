// The PE header walker on well-formed and hostile files: each is walked as the version
// reader walks it (headers, resource directory, section table, the directory's RVA), and
// must stop at the step that refuses it, reading nothing outside the bytes it was given.
#include "platform/binary/pe_headers.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/pe_builder.h"

namespace {

namespace pe = platform::pe;
using testing_support::buildPe;
using testing_support::dataDirectoryOffset;
using testing_support::kCoffHeaderOffset;
using testing_support::kOptionalHeaderOffset;
using testing_support::PeFormat;
using testing_support::sectionHeaderOffset;
using testing_support::setU16;
using testing_support::setU32;

// Mapped means that no step refused the file; the other values follow the order of the steps in
// walk(), so a case pins down which step stopped it and not merely that one did.
enum class Outcome { Mapped, NotPe, Malformed, DirectoryAbsent, DirectoryUnreadable, SectionsRefused, RvaUnmapped };

constexpr std::size_t kResources = pe::kResourceDirectory;
// Offsets inside a PE section header: the size of the raw data and its position in the file. The
// cases also write at 12, the section's address.
constexpr std::size_t kSectionRawSize = 16;
constexpr std::size_t kSectionRawOffset = 20;

// Runs the steps in order, as the later ones need the headers and the directory that the earlier
// ones filled in, and answers the first refusal. mappedAt is written only for Mapped; otherwise it
// keeps the caller's value.
Outcome walk(const std::vector<std::uint8_t>& bytes, std::uint64_t& mappedAt) {
  const platform::MemoryByteSource file(bytes);
  pe::Headers headers;
  const pe::HeadersResult result = pe::readHeaders(file, headers);
  if (result == pe::HeadersResult::NotPe) return Outcome::NotPe;
  if (result == pe::HeadersResult::Malformed) return Outcome::Malformed;
  pe::DataDirectory directory;
  const pe::DirectoryResult found = pe::readDataDirectory(file, headers, pe::kResourceDirectory, directory);
  if (found == pe::DirectoryResult::Absent) return Outcome::DirectoryAbsent;
  if (found == pe::DirectoryResult::Unreadable) return Outcome::DirectoryUnreadable;
  pe::SectionTable sections;
  if (!sections.read(file, headers)) return Outcome::SectionsRefused;
  // The size goes in with the address because the whole directory must lie in one section:
  // DirectoryRunsPastItsSection has a good start and is still refused.
  const auto offset = sections.fileOffset(directory.address, directory.size);
  if (!offset) return Outcome::RvaUnmapped;
  mappedAt = *offset;
  return Outcome::Mapped;
}

using Bytes = std::vector<std::uint8_t>;

struct WalkCase {
  const char* name;
  PeFormat format;
  std::function<void(Bytes&, PeFormat)> damage;  // applied to a file with a resource section
  Outcome outcome;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in a
// failure instead of the bytes of the struct.
void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

// The undamaged file of the cases. The default version resource gives it a resource directory to
// find, and a second section, which the cases reach as section header 1.
Bytes withResources(PeFormat format) {
  testing_support::PeLayout layout;
  layout.format = format;
  layout.versionResource.emplace();
  return buildPe(layout);
}

// Every case starts from a file that maps, as Pe32 and Pe32Plus prove with keep, so a refusal
// comes from the damage alone. The list is static because a reference to it is returned.
const std::vector<WalkCase>& walkCases() {
  const auto keep = [](Bytes&, PeFormat) {};
  // The inner lambda takes length by value, since it is stored in a case and runs long after this
  // call of cutAt has returned.
  const auto cutAt = [](std::size_t length) { return [length](Bytes& b, PeFormat) { b.resize(length); }; };
  // In the PE layout 0x3c holds the offset of the signature, COFF header + 2 the number of
  // sections and + 16 the size of the optional header. The four bytes before data directory 0 hold
  // the number of directories.
  static const std::vector<WalkCase> cases{
      {"Pe32", PeFormat::Pe32, keep, Outcome::Mapped},
      {"Pe32Plus", PeFormat::Pe32Plus, keep, Outcome::Mapped},
      {"Empty", PeFormat::Pe32, cutAt(0), Outcome::NotPe},
      {"JustMz", PeFormat::Pe32, cutAt(2), Outcome::NotPe},
      {"ElfHeader", PeFormat::Pe32, [](Bytes& b, PeFormat) { b = {0x7f, 'E', 'L', 'F', 2, 1, 1, 0}; }, Outcome::NotPe},
      {"PeOffsetPastEnd", PeFormat::Pe32, [](Bytes& b, PeFormat) { setU32(b, 0x3c, 0xfffffffc); }, Outcome::NotPe},
      {"PeSignatureSpoilt", PeFormat::Pe32, [](Bytes& b, PeFormat) { b[0x42] = 'X'; }, Outcome::NotPe},
      {"CoffHeaderCutShort", PeFormat::Pe32, cutAt(kCoffHeaderOffset + 10), Outcome::Malformed},
      {"UnknownMagic", PeFormat::Pe32Plus, [](Bytes& b, PeFormat) { setU16(b, kOptionalHeaderOffset, 0x107); },
       Outcome::Malformed},
      {"OptionalHeaderCutShort", PeFormat::Pe32, cutAt(kOptionalHeaderOffset + 0x50), Outcome::Malformed},
      {"NoDirectories", PeFormat::Pe32,
       [](Bytes& b, PeFormat f) { setU32(b, dataDirectoryOffset(f, 0) - 4, 2); }, Outcome::DirectoryAbsent},
      // The count claims four billion entries: only those inside the optional header count.
      {"HugeDirectoryCount", PeFormat::Pe32Plus,
       [](Bytes& b, PeFormat f) { setU32(b, dataDirectoryOffset(f, 0) - 4, 0xffffffff); }, Outcome::Mapped},
      {"OptionalHeaderEndsBeforeTheEntry", PeFormat::Pe32,
       [](Bytes& b, PeFormat f) {
         // Ends the optional header in the middle of the resource entry. For Pe32 the size becomes
         // 96 + 2 * 8 + 4 = 116 while the entry spans 112 to 120, so it counts as absent although
         // its bytes are still in the file.
         setU16(b, kCoffHeaderOffset + 16, static_cast<std::uint16_t>(dataDirectoryOffset(f, kResources) + 4 -
                                                                       kOptionalHeaderOffset));
       },
       Outcome::DirectoryAbsent},
      {"DirectoryEntryPastEnd", PeFormat::Pe32Plus, [](Bytes& b, PeFormat f) { b.resize(dataDirectoryOffset(f, 2) + 4); },
       Outcome::DirectoryUnreadable},
      {"HugeSectionCount", PeFormat::Pe32, [](Bytes& b, PeFormat) { setU16(b, kCoffHeaderOffset + 2, 0xffff); },
       Outcome::SectionsRefused},
      {"SectionTablePastEnd", PeFormat::Pe32Plus,
       [](Bytes& b, PeFormat) { setU16(b, kCoffHeaderOffset + 16, 0xfff0); }, Outcome::SectionsRefused},
      {"OverlappingSections", PeFormat::Pe32,
       [](Bytes& b, PeFormat f) { setU32(b, sectionHeaderOffset(f, 1) + 12, 0x1100); }, Outcome::SectionsRefused},
      {"SectionRawDataPastEnd", PeFormat::Pe32,
       [](Bytes& b, PeFormat f) { setU32(b, sectionHeaderOffset(f, 1) + kSectionRawSize, 0x1000); },
       Outcome::SectionsRefused},
      {"SectionRawEndOverflows32Bits", PeFormat::Pe32Plus,
       [](Bytes& b, PeFormat f) { setU32(b, sectionHeaderOffset(f, 0) + kSectionRawOffset, 0xffffff00); },
       Outcome::SectionsRefused},
      {"SectionAddressEndOverflows32Bits", PeFormat::Pe32,
       [](Bytes& b, PeFormat f) { setU32(b, sectionHeaderOffset(f, 1) + 12, 0xffffff80); }, Outcome::SectionsRefused},
      {"DirectoryOutsideEverySection", PeFormat::Pe32,
       [](Bytes& b, PeFormat f) { setU32(b, dataDirectoryOffset(f, kResources), 0x8000); }, Outcome::RvaUnmapped},
      {"DirectoryRunsPastItsSection", PeFormat::Pe32,
       [](Bytes& b, PeFormat f) { setU32(b, dataDirectoryOffset(f, kResources) + 4, 0x1000); }, Outcome::RvaUnmapped},
      {"DirectoryAtTheTopOfTheAddressSpace", PeFormat::Pe32Plus,
       [](Bytes& b, PeFormat f) {
         // Start and size are both the highest 32-bit value. A 32-bit sum would wrap to
         // 0xfffffffe, below the start, while the true end is 0x1fffffffe.
         setU32(b, dataDirectoryOffset(f, kResources), 0xffffffff);
         setU32(b, dataDirectoryOffset(f, kResources) + 4, 0xffffffff);
       },
       Outcome::RvaUnmapped},
  };
  return cases;
}

class PeWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(PeWalk, StopsWhereTheFileIsRefused) {
  const WalkCase& c = GetParam();
  // A fresh file for each case, since the damage is done in place.
  Bytes bytes = withResources(c.format);
  c.damage(bytes, c.format);
  // An exact copy, so that AddressSanitizer sees a read one byte past the end.
  const Bytes exact(bytes.begin(), bytes.end());
  std::uint64_t mappedAt = 0;
  EXPECT_EQ(walk(exact, mappedAt), c.outcome);
  if (c.outcome == Outcome::Mapped) {
    // The first section's raw data takes 0x200 bytes, and the resource section's data follows it
    // with the directory at its start.
    EXPECT_EQ(mappedAt, testing_support::kSectionOffset + 0x200);
  }
}

// The case names become part of the test names, so GoogleTest needs them unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, PeWalk, ::testing::ValuesIn(walkCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PeHeaders, FieldsOfBothFormats) {
  for (const PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
    // Built without a version resource, this file has a single section, unlike the files of the
    // walk cases.
    const Bytes bytes = buildPe(format);
    const platform::MemoryByteSource file(bytes);
    pe::Headers headers;
    ASSERT_EQ(pe::readHeaders(file, headers), pe::HeadersResult::Ok);
    EXPECT_EQ(headers.format, format == PeFormat::Pe32 ? pe::Format::Pe32 : pe::Format::Pe32Plus);
    // checkSum is the file offset of the field, not its value. One constant serves both formats
    // because the field lies 64 bytes into either optional header.
    EXPECT_EQ(headers.checkSum, testing_support::kCheckSumOffset);
    EXPECT_EQ(headers.directoryCount, 16u);
    EXPECT_EQ(headers.sectionCount, 1u);
    // The section table starts right where the optional header ends, so this value is also the
    // offset of section header 0.
    EXPECT_EQ(headers.optionalHeaderEnd, sectionHeaderOffset(format, 0));
    pe::DataDirectory security;
    ASSERT_EQ(pe::readDataDirectory(file, headers, pe::kSecurityDirectory, security), pe::DirectoryResult::Present);
    // entry is where the directory entry itself lies in the file. It depends on the format, as the
    // directories start 16 bytes later in PE32+.
    EXPECT_EQ(security.entry, testing_support::certificateEntryOffset(format));
    pe::SectionTable sections;
    ASSERT_TRUE(sections.read(file, headers));
    ASSERT_EQ(sections.sections().size(), 1u);
    // The section's address is 0x1000, so 0x1010 lies 0x10 into its raw data.
    EXPECT_EQ(sections.fileOffset(0x1010, 0x10), testing_support::kSectionOffset + 0x10);
    // 0x10 + 0x1f1 is 0x201, against 0x200 bytes of raw data.
    EXPECT_EQ(sections.fileOffset(0x1010, 0x1f1), std::nullopt);  // one byte past the raw data
    // 0xfff is the last address before the section; the range does not map even though it touches
    // the section's start.
    EXPECT_EQ(sections.fileOffset(0xfff, 1), std::nullopt);
  }
}

// A cut anywhere before the end refuses the file at some step: nothing is read past it.
TEST(PeHeaders, EveryCutIsRefused) {
  for (const PeFormat format : {PeFormat::Pe32, PeFormat::Pe32Plus}) {
    const Bytes whole = withResources(format);
    // The full length is left out because the whole file does map. Losing just the last byte is
    // enough for a refusal.
    for (std::size_t length = 0; length < whole.size(); ++length) {
      const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
      std::uint64_t mappedAt = 0;
      const Outcome outcome = walk(cut, mappedAt);
      EXPECT_NE(outcome, Outcome::Mapped) << "cut at " << length;
    }
  }
}

}  // namespace
