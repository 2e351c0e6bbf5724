// Files of any shape get a verdict, never a crash, a hang or a large allocation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "support/pe_builder.h"
#include "platform/file_trust.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "test_identities.h"

namespace {

using namespace trust_testing;
using testing_support::buildPe;
using testing_support::certificateEntryOffset;
using testing_support::PeFormat;
namespace status = platform::trust_status;
namespace fs = std::filesystem;

const std::string kMarker = "~Module signature appended~\n";

// The 12 bytes before the marker hold the id type at index 2 and the signature length, big-endian,
// at index 8 to 11. trailer(40) ends its 12 bytes with 00 00 00 28. The length is only a claim:
// the caller decides how many bytes really come before it.
std::string trailer(std::uint32_t signatureLength, std::uint8_t idType = 2) {
  std::string bytes(12, '\0');
  bytes[2] = static_cast<char>(idType);
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>(signatureLength >> (24 - 8 * i));
  return bytes + kMarker;
}

// Sets only the directory entry, file offset first and size 4 bytes later. No table is added, so a
// row that wants one appends the bytes itself.
std::string peWithSecurityEntry(std::uint32_t offset, std::uint32_t size) {
  std::vector<std::uint8_t> image = buildPe(PeFormat::Pe32);
  const std::size_t entry = certificateEntryOffset(PeFormat::Pe32);
  testing_support::setU32(image, entry, offset);
  testing_support::setU32(image, entry + 4, size);
  return testing_support::asText(image);
}

struct OddFile {
  const char* name;
  // Gets a path where nothing exists yet. It returns void because gtest's ASSERT macros, used in
  // the Fifo row, need that.
  std::function<void(const fs::path&)> make;
  std::uint32_t lastError;  // the status is always kNoSignature
};

// gtest finds this by argument lookup and prints the row's name instead of the raw bytes of the
// struct.
void PrintTo(const OddFile& c, std::ostream* out) { *out << c.name; }

void write(const fs::path& file, const std::string& bytes) { testing_support::writeFile(file, bytes); }

// Each row spoils one thing. PeOffsetPastEnd, for example, pads "MZ" with 0x3a zeros to reach
// 0x3c, where the PE header offset is stored, and then puts ff ff ff ff there. Opening a FIFO for
// reading normally blocks until a writer comes, so that row would hang a verifier that opens
// before it looks at the file type.
const std::vector<OddFile>& oddFiles() {
  static const std::vector<OddFile> files{
      {"Missing", [](const fs::path&) {}, status::kNoSignature},
      {"Empty", [](const fs::path& f) { write(f, ""); }, status::kSubjectFormUnknown},
      {"JustMz", [](const fs::path& f) { write(f, "MZ"); }, status::kSubjectFormUnknown},
      {"PeOffsetPastEnd", [](const fs::path& f) { write(f, "MZ" + std::string(0x3a, '\0') + "\xff\xff\xff\xff"); },
       status::kSubjectFormUnknown},
      {"PeHeaderCutShort", [](const fs::path& f) { write(f, peWithSecurityEntry(0, 0).substr(0, 0x60)); },
       status::kBadMessage},
      {"CertificateEntryInsideHeaders", [](const fs::path& f) { write(f, peWithSecurityEntry(0x10, 0x3f0)); },
       status::kBadMessage},
      {"CertificateTableOfZeros",
       [](const fs::path& f) { write(f, peWithSecurityEntry(0x400, 0x10) + std::string(0x10, '\0')); },
       status::kBadMessage},
      {"CertificateTableOfGarbage",
       [](const fs::path& f) {
         // The first four bytes claim 0x18 = 24 bytes, which is the 8-byte entry header plus 16 of
         // filler, so the sizes agree and only the content is bad. The explicit length 8 keeps the
         // zero bytes, which would otherwise end the string.
         write(f, peWithSecurityEntry(0x400, 0x18) + std::string("\x18\0\0\0\0\x02\x02\0", 8) + std::string(16, 'x'));
       },
       status::kBadMessage},
      {"MarkerOnly", [](const fs::path& f) { write(f, kMarker); }, status::kSubjectFormUnknown},
      {"TrailerWithZeroLength", [](const fs::path& f) { write(f, "data" + trailer(0)); }, status::kBadMessage},
      {"TrailerOfAnotherIdType", [](const fs::path& f) { write(f, "data" + trailer(4, 1)); }, status::kBadMessage},
      {"SignatureOfGarbage", [](const fs::path& f) { write(f, "data" + std::string(40, 'x') + trailer(40)); },
       status::kBadMessage},
      {"Directory", [](const fs::path& f) { fs::create_directory(f); }, status::kFileError},
      {"Fifo", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0600), 0); }, status::kFileError},
      {"SparseFileClaimingAHugeSignature",
       [](const fs::path& f) {
         write(f, "");
         // The shift is done in 64 bits because 5 << 30 doesn't fit in 32. The claimed length is
         // smaller than the file, so comparing it with the file size isn't enough to refuse it.
         fs::resize_file(f, (std::uint64_t{5} << 30));  // 5 GiB of holes, then a trailer claiming 4 GiB
         std::FILE* out = std::fopen(f.c_str(), "ab");
         const std::string tail = trailer(0xfffffff0);
         std::fwrite(tail.data(), 1, tail.size(), out);
         std::fclose(out);
       },
       status::kBadMessage},
  };
  return files;
}

class OddInputTest : public ::testing::TestWithParam<OddFile> {};

TEST_P(OddInputTest, IsNotSigned) {
  testing_support::TempDir dir;
  testing_support::ScopedEnvironment environment;
  environment.set("WAYLOFT_TRUST_ROOTS", testIdentities().roots.string());
  const fs::path file = dir / "subject";
  // A failed ASSERT inside make() only leaves that function; the test still goes on to the
  // verdict.
  GetParam().make(file);
  const platform::FileTrust trust = platform::verifyFileTrust(file.string());
  EXPECT_EQ(trust.status, status::kNoSignature) << std::hex << trust.status;
  // The status is the same for all rows, so this value is what tells one kind of refusal from
  // another.
  EXPECT_EQ(trust.lastError, GetParam().lastError) << std::hex << trust.lastError;
}

// gtest needs parameter names that are unique and made of letters and digits, so a new row's name
// must follow that.
INSTANTIATE_TEST_SUITE_P(Shapes, OddInputTest, ::testing::ValuesIn(oddFiles()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
