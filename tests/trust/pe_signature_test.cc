// Authenticode on a corpus made here: minimal PE files signed by osslsigncode with test
// certificates, then damaged. Every verdict must equal `osslsigncode verify` with the same CA.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>

#include "support/pe_builder.h"
#include "platform/file_trust.h"
#include "run_command.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "test_identities.h"

namespace {

using namespace trust_testing;
using testing_support::buildPe;
using testing_support::certificateEntryOffset;
using testing_support::getU32;
using testing_support::kCheckSumOffset;
using testing_support::kPeHeaderOffset;
using testing_support::kSectionOffset;
using testing_support::PeFormat;
using testing_support::setU32;
namespace status = platform::trust_status;
namespace fs = std::filesystem;

std::vector<std::uint8_t> readBytes(const fs::path& file) {
  const std::string text = testing_support::readFile(file);
  return {text.begin(), text.end()};
}

void writeBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  testing_support::writeFile(file, std::string(bytes.begin(), bytes.end()));
}

// Seconds since the epoch; a negative count lies in the past, so -100 gives now minus 8,640,000.
std::int64_t daysFromNow(long days) {
  return std::chrono::duration_cast<std::chrono::seconds>(
             (std::chrono::system_clock::now() + std::chrono::hours(24 * days)).time_since_epoch())
      .count();
}

// What PeCorpus::make() should produce. When signer is set, issuer must be set too, since both are
// dereferenced to build the certificate chain. Without timestampDaysFromNow the signature carries
// no timestamp.
struct SigningSpec {
  PeFormat format = PeFormat::Pe32;
  const Identity* signer = nullptr;  // null: left unsigned
  const Identity* issuer = nullptr;
  const char* hash = "sha256";
  std::optional<long> timestampDaysFromNow;
};

// Makes the files for one test. They live in the folder that dir_ holds, so keep the corpus in
// scope for as long as a returned path is in use.
class PeCorpus {
 public:
  // Writes the plain image first, then has osslsigncode write the signed copy to a second file.
  // The returned path depends on the signer: `name.unsigned.exe` without one, `name.exe` with one.
  fs::path make(const std::string& name, const SigningSpec& wanted) {
    const fs::path unsignedFile = dir_ / (name + ".unsigned.exe");
    const fs::path file = dir_ / (name + ".exe");
    writeBytes(unsignedFile, buildPe(wanted.format));
    if (wanted.signer == nullptr) return unsignedFile;
    const TestIdentities& ids = testIdentities();
    std::vector<std::string> command{"osslsigncode", "sign", "-certs", ids.chainOf(*wanted.signer, *wanted.issuer),
                                     "-key", wanted.signer->keyPem, "-h", wanted.hash};
    // With its own TSA certificate and key, osslsigncode creates the timestamp locally, so no
    // timestamp server is needed and the time can be chosen freely.
    if (wanted.timestampDaysFromNow) {
      const fs::path tsaChain = ids.chainOf(*ids.tsa, *ids.ca);
      command.insert(command.end(), {"-TSA-certs", tsaChain, "-TSA-key", ids.tsa->keyPem, "-TSA-time",
                                     std::to_string(daysFromNow(*wanted.timestampDaysFromNow))});
    }
    command.insert(command.end(), {"-in", unsignedFile, "-out", file});
    const CommandResult signing = runCommand(command);
    // EXPECT rather than ASSERT, because a gtest ASSERT can't be used in a function that returns a
    // value. After a failure the path is still returned, and the test goes on to report more.
    EXPECT_EQ(signing.exitStatus, 0) << signing.output;
    return file;
  }

 private:
  testing_support::TempDir dir_;
};

SigningSpec signedBy(PeFormat format, const Identity* signer, const Identity* issuer, const char* hash = "sha256",
                     std::optional<long> timestampDaysFromNow = std::nullopt) {
  SigningSpec wanted;
  wanted.format = format;
  wanted.signer = signer;
  wanted.issuer = issuer;
  wanted.hash = hash;
  wanted.timestampDaysFromNow = timestampDaysFromNow;
  return wanted;
}

using Damage = std::function<void(std::vector<std::uint8_t>&, PeFormat)>;

// One row of the corpus: how to sign, how to damage the result, and the verdict expected. The two
// codes differ where the certificate table itself is malformed: status is then kNoSignature, while
// lastError is kBadMessage.
struct PeCase {
  const char* name;
  // A function rather than a finished SigningSpec, so the table can be built without the
  // identities; the test passes them in when it runs.
  std::function<SigningSpec(const TestIdentities&)> wanted;
  Damage damage;  // may be empty
  std::uint32_t status;
  std::uint32_t lastError;
  // Also picks the roots file that both verifiers get. Rows are filled by position, so one that
  // sets stricterThanReference must spell out this value as well.
  bool withRevocationList = false;
  // Refused here where osslsigncode still accepts: data hidden in the certificate table.
  bool stricterThanReference = false;
};

// Hides `extra` bytes of data in the certificate table: inside the one entry, or as a second entry.
Damage hideInCertificateTable(std::uint32_t extra, bool asSecondEntry) {
  // Captures by copy, since the closure outlives this call. It expects a signed image whose
  // certificate table is the last thing in the file, because the new bytes go at the end and must
  // join the table. Authenticode leaves the table out of the digest, so the signature itself still
  // matches.
  return [extra, asSecondEntry](std::vector<std::uint8_t>& bytes, PeFormat format) {
    const std::size_t directory = certificateEntryOffset(format);
    const std::uint32_t table = getU32(bytes, directory);
    const std::uint32_t size = getU32(bytes, directory + 4);
    // Table entries are aligned to 8 bytes, so the count is rounded up: 300 becomes 304, and 24
    // stays 24.
    const std::uint32_t grown = (extra + 7) & ~7u;
    if (asSecondEntry) {
      std::vector<std::uint8_t> entry(grown, 'H');
      setU32(entry, 0, grown);
      // Completes the 8-byte entry header after the length: revision 0x0200 and type 2, both
      // little-endian, so the entry is well formed and only its content is filler.
      entry[4] = 0x00, entry[5] = 0x02, entry[6] = 0x02, entry[7] = 0x00;
      bytes.insert(bytes.end(), entry.begin(), entry.end());
    } else {
      bytes.insert(bytes.end(), grown, 'H');
      // The existing entry's own length grows with the data. Otherwise the extra bytes would lie
      // after the entry, not inside it.
      setU32(bytes, table, getU32(bytes, table) + grown);
    }
    // Both variants enlarge the directory's size too, so the table still covers everything up to
    // the end of the file.
    setU32(bytes, directory + 4, size + grown);
  };
}

void PrintTo(const PeCase& c, std::ostream* out) { *out << c.name; }

// Rows run from valid signatures through changed content, untrusted or unsuitable certificates,
// expiry and revocation to malformed tables. The checksum field is left out of the Authenticode
// digest, so changing it keeps kSuccess, while one flipped bit in another header field or in the
// section gives kBadDigest.
const std::vector<PeCase>& peCases() {
  static const std::vector<PeCase> cases{
      {"ValidSha256Pe32", [](auto& ids) { return signedBy(PeFormat::Pe32, ids.leaf.get(), ids.ca.get()); }, {},
       status::kSuccess, status::kSuccess},
      {"ValidSha1Pe32Plus",
       [](auto& ids) { return signedBy(PeFormat::Pe32Plus, ids.leaf.get(), ids.ca.get(), "sha1"); }, {},
       status::kSuccess, status::kSuccess},
      {"ChecksumChangedStillVerifies",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.leaf.get(), ids.ca.get()); },
       [](auto& bytes, PeFormat) { bytes[kCheckSumOffset] ^= 0x5a; }, status::kSuccess, status::kSuccess},
      {"ByteChangedInSection",
       [](auto& ids) { return signedBy(PeFormat::Pe32Plus, ids.leaf.get(), ids.ca.get()); },
       [](auto& bytes, PeFormat) { bytes[kSectionOffset + 10] ^= 1; }, status::kBadDigest, status::kBadDigest},
      {"ByteChangedInHeader", [](auto& ids) { return signedBy(PeFormat::Pe32, ids.leaf.get(), ids.ca.get()); },
       [](auto& bytes, PeFormat) { bytes[kPeHeaderOffset + 8] ^= 1; }, status::kBadDigest, status::kBadDigest},
      {"Unsigned", [](auto&) { return SigningSpec{}; }, {}, status::kNoSignature, status::kNoSignature},
      {"UntrustedCa",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.otherLeaf.get(), ids.otherCa.get()); }, {},
       status::kSubjectNotTrusted, status::kSubjectNotTrusted},
      {"LeafWithoutCodeSigning",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.serverLeaf.get(), ids.ca.get()); }, {},
       status::kWrongUsage, status::kWrongUsage},
      {"ExpiredLeafWithoutTimestamp",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.expiredLeaf.get(), ids.ca.get()); }, {},
       status::kExpired, status::kExpired},
      {"ExpiredLeafTimestampedWithinValidity",
       [](auto& ids) {
         // The timestamp moves the moment at which the certificate is judged. This row and the
         // next hold only while expiredLeaf was valid 100 days ago and had expired by 10 days ago,
         // so changing its dates means changing these numbers.
         return signedBy(PeFormat::Pe32, ids.expiredLeaf.get(), ids.ca.get(), "sha256", -100);
       },
       {}, status::kSuccess, status::kSuccess},
      {"ExpiredLeafTimestampedAfterExpiry",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.expiredLeaf.get(), ids.ca.get(), "sha256", -10); },
       {}, status::kExpired, status::kExpired},
      {"RevokedLeaf", [](auto& ids) { return signedBy(PeFormat::Pe32, ids.revokedLeaf.get(), ids.ca.get()); },
       {}, status::kRevoked, status::kRevoked, true},
      {"UnrevokedLeafWithRevocationList",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.leaf.get(), ids.ca.get()); }, {}, status::kSuccess,
       status::kSuccess, true},
      {"TruncatedCertificateTable",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.leaf.get(), ids.ca.get()); },
       [](auto& bytes, PeFormat) { bytes.resize(bytes.size() - 16); }, status::kNoSignature, status::kBadMessage},
      {"OversizedCertificateTable",
       [](auto& ids) { return signedBy(PeFormat::Pe32Plus, ids.leaf.get(), ids.ca.get()); },
       [](auto& bytes, PeFormat format) {
         // The size field comes 4 bytes after the offset field. Only the claim grows, by 4096; the
         // file keeps its length, so the table seems to run past the end.
         const std::size_t size = certificateEntryOffset(format) + 4;
         setU32(bytes, size, getU32(bytes, size) + 0x1000);
       },
       status::kNoSignature, status::kBadMessage},
      {"CertificateTableOffsetPastEnd",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.leaf.get(), ids.ca.get()); },
       [](auto& bytes, PeFormat format) { setU32(bytes, certificateEntryOffset(format), 0xfffffff0); },
       status::kNoSignature, status::kBadMessage},
      {"DataHiddenInTheEntry",
       [](auto& ids) { return signedBy(PeFormat::Pe32, ids.leaf.get(), ids.ca.get()); },
       hideInCertificateTable(300, false), status::kNoSignature, status::kBadMessage, false, true},
      {"SecondCertificateEntry",
       [](auto& ids) { return signedBy(PeFormat::Pe32Plus, ids.leaf.get(), ids.ca.get()); },
       hideInCertificateTable(24, true), status::kNoSignature, status::kBadMessage, false, true},
  };
  return cases;
}

class PeSignatureTest : public ::testing::TestWithParam<PeCase> {};

// Checks each file twice: against the codes in the row, then against osslsigncode run on the same
// file with the same roots.
TEST_P(PeSignatureTest, VerdictMatchesOsslsigncode) {
  const PeCase& c = GetParam();
  const TestIdentities& ids = testIdentities();
  PeCorpus corpus;
  const SigningSpec wanted = c.wanted(ids);
  fs::path file = corpus.make(c.name, wanted);
  // An empty std::function throws when called, hence the test. Damage comes after signing, so the
  // signature covers the image as it was before, and the format is passed along because the
  // directory's offset depends on it.
  if (c.damage) {
    std::vector<std::uint8_t> bytes = readBytes(file);
    c.damage(bytes, wanted.format);
    writeBytes(file, bytes);
  }
  const fs::path roots = c.withRevocationList ? ids.rootsWithCrl : ids.roots;

  testing_support::ScopedEnvironment environment;
  // Must be set before verifyFileTrust() is called, so that the test roots apply to this verdict.
  environment.set("WAYLOFT_TRUST_ROOTS", roots.string());
  const platform::FileTrust trust = platform::verifyFileTrust(file.string());
  EXPECT_EQ(trust.status, c.status) << std::hex << trust.status;
  EXPECT_EQ(trust.lastError, c.lastError) << std::hex << trust.lastError;

  // The roots serve for the signer's chain and for the timestamp's chain, as one CA issues both.
  // With -ignore-cdp osslsigncode doesn't fetch revocation lists from addresses named in
  // certificates, which keeps the result independent of the network.
  std::vector<std::string> verify{"osslsigncode", "verify", "-CAfile", roots, "-TSA-CAfile", roots, "-ignore-cdp"};
  // The same file again: in these rows `roots` is rootsWithCrl, which also supplies the revocation
  // list.
  if (c.withRevocationList) verify.insert(verify.end(), {"-CRLfile", roots});
  verify.insert(verify.end(), {"-in", file});
  const CommandResult reference = runCommand(verify);
  if (!c.stricterThanReference) {
    // The exit status says only whether the file was accepted, so the comparison is success
    // against success. The exact reason for a refusal is covered by the two checks above.
    EXPECT_EQ(trust.status == status::kSuccess, reference.exitStatus == 0) << reference.output;
  }
}

// Each row becomes a test of its own, named after the row, so a single case can be picked with a
// gtest filter.
INSTANTIATE_TEST_SUITE_P(Corpus, PeSignatureTest, ::testing::ValuesIn(peCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
