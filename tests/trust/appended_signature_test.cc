// ELF files signed in the module-signature layout: by wayloft-sign (which embeds the chain,
// so trusting the root is enough), and by the kernel's own sign-file (which embeds no
// certificate, so the signer's certificate itself must be trusted).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "appended_signer.h"
#include "kernel_sign_file.h"
#include "platform/file_trust.h"
#include "run_command.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "test_identities.h"
#include "timestamp_token.h"

namespace {

using namespace trust_testing;
namespace status = platform::trust_status;
namespace fs = std::filesystem;

// A signed file is laid out as data, signature, 12-byte trailer and 28-byte marker. The cases
// below reach a given trailer byte by counting back from the end of the file.
constexpr std::size_t kTailSize = 12 + 28;  // trailer and marker

std::string readText(const fs::path& file) { return testing_support::readFile(file); }

// Makes the files to verify in a temporary folder that belongs to the corpus, so a returned path
// is good while the corpus exists. Names must differ within one corpus, because copy_file throws
// when the target exists.
class ElfCorpus {
 public:
  fs::path unsignedElf(const std::string& name) {
    const fs::path file = dir_ / name;
    fs::copy_file("/bin/true", file);
    return file;
  }

  fs::path signedByTool(const std::string& name, const Identity& signer, const Identity& issuer) {
    const fs::path file = unsignedElf(name);
    const CommandResult signing = runCommand({WAYLOFT_SIGN_TOOL, "sign", "--key", signer.keyPem.string(), "--cert",
                                              signer.certificatePem.string(), "--chain",
                                              issuer.certificatePem.string(), file.string()});
    // EXPECT is used in these helpers because ASSERT cannot stand in a function that returns a
    // value; the path is returned even when signing failed.
    EXPECT_EQ(signing.exitStatus, 0) << signing.output;
    return file;
  }

  enum class Stamp { Rfc3161, LegacyCountersignature };

  // Signs through the signtool functions instead of the command, so that a timestamp with a chosen
  // time can be put into the signature before it is written. A negative stampDaysFromNow lies in
  // the past, and a null tsa means the shared ids.tsa.
  fs::path signedWithTimestamp(const std::string& name, const Identity& signer, const Identity& issuer,
                               long stampDaysFromNow, Stamp stamp = Stamp::Rfc3161, const Identity* tsa = nullptr) {
    const TestIdentities& ids = testIdentities();
    const fs::path file = unsignedElf(name);
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(signtool::readUnsignedData(file.string(), data));
    platform::trust::X509StackPtr chain(sk_X509_new_null());
    // sk_X509_push stores the pointer without taking a reference; X509_up_ref supplies the one the
    // stack holds, so the shared issuer certificate can outlive the stack.
    sk_X509_push(chain.get(), issuer.certificate.get());
    X509_up_ref(issuer.certificate.get());
    platform::trust::Pkcs7Ptr signature =
        signtool::signDetached(data, signer.key.get(), signer.certificate.get(), chain.get());
    const auto at = std::chrono::system_clock::now() + std::chrono::hours(24 * stampDaysFromNow);
    const std::time_t time = std::chrono::system_clock::to_time_t(at);
    if (!signature) {
      ADD_FAILURE() << "signing failed";
      return file;
    }
    const Identity& authority = tsa != nullptr ? *tsa : *ids.tsa;
    // A timestamp is made over a finished signature, so it is added after signDetached and before
    // the file is written.
    EXPECT_TRUE(stamp == Stamp::Rfc3161 ? addTimestamp(signature.get(), authority, *ids.ca, time)
                                        : addLegacyCountersignature(signature.get(), authority, time));
    EXPECT_TRUE(signtool::writeSignedFile(file.string(), data, signature.get()));
    return file;
  }

  fs::path signedByKernelTool(const std::string& name, const Identity& signer) {
    std::string error;
    const fs::path signFile = kernelSignFile(error);
    EXPECT_FALSE(signFile.empty()) << error;
    const fs::path file = unsignedElf(name);
    const CommandResult signing = runCommand(
        {signFile.string(), "sha256", signer.keyPem.string(), signer.certificatePem.string(), file.string()});
    EXPECT_EQ(signing.exitStatus, 0) << signing.output;
    return file;
  }

  const fs::path& dir() const { return dir_.path(); }

 private:
  testing_support::TempDir dir_;
};

// fromEnd counts from 1, the last byte, up to the file size; 0 would index past the last byte. The
// byte is XORed, so a non-zero xorWith is sure to change it whatever it held.
void changeByte(const fs::path& file, std::size_t fromEnd, std::uint8_t xorWith) {
  std::string bytes = readText(file);
  bytes[bytes.size() - fromEnd] = static_cast<char>(bytes[bytes.size() - fromEnd] ^ xorWith);
  testing_support::writeFile(file, bytes);
}

struct Subject {
  fs::path file;
  fs::path roots;
};

struct ElfCase {
  const char* name;
  // Run inside the test, not when the list is built, so that signing happens in the test that
  // needs it and its failures are reported there.
  std::function<Subject(ElfCorpus&, const TestIdentities&)> make;
  // The verdict and the last-error value are kept apart because they can differ: an unsigned file
  // gives kNoSignature with kSubjectFormUnknown, a damaged signature length kNoSignature with
  // kBadMessage.
  std::uint32_t status;
  std::uint32_t lastError;
};

void PrintTo(const ElfCase& c, std::ostream* out) { *out << c.name; }

const std::vector<ElfCase>& elfCases() {
  static const std::vector<ElfCase> cases{
      {"ValidChainEmbeddedRootTrusted",
       [](ElfCorpus& corpus, auto& ids) { return Subject{corpus.signedByTool("valid", *ids.leaf, *ids.ca), ids.roots}; },
       status::kSuccess, status::kSuccess},
      {"ByteChangedInData",
       [](ElfCorpus& corpus, auto& ids) {
         const fs::path file = corpus.signedByTool("changed", *ids.leaf, *ids.ca);
         // The distance from the end is the size minus 100, which is offset 100 from the start: a
         // byte of the copied program, not of the appended signature.
         changeByte(file, fs::file_size(file) - 100, 1);
         return Subject{file, ids.roots};
       },
       status::kBadDigest, status::kBadDigest},
      {"Unsigned", [](ElfCorpus& corpus, auto& ids) { return Subject{corpus.unsignedElf("plain"), ids.roots}; },
       status::kNoSignature, status::kSubjectFormUnknown},
      {"UntrustedCa",
       [](ElfCorpus& corpus, auto& ids) {
         // The tool embeds otherCa in the file, but being embedded does not make a root trusted;
         // it would have to be in ids.roots.
         return Subject{corpus.signedByTool("untrusted", *ids.otherLeaf, *ids.otherCa), ids.roots};
       },
       status::kSubjectNotTrusted, status::kSubjectNotTrusted},
      {"LeafWithoutCodeSigning",
       [](ElfCorpus& corpus, auto& ids) {
         return Subject{corpus.signedByTool("server", *ids.serverLeaf, *ids.ca), ids.roots};
       },
       status::kWrongUsage, status::kWrongUsage},
      {"ExpiredLeafWithoutTimestamp",
       [](ElfCorpus& corpus, auto& ids) {
         return Subject{corpus.signedByTool("expired", *ids.expiredLeaf, *ids.ca), ids.roots};
       },
       status::kExpired, status::kExpired},
      {"ExpiredLeafTimestampedWithinValidity",
       [](ElfCorpus& corpus, auto& ids) {
         // 100 days ago the certificate was still valid, so the stamp rescues the signature. The
         // next case stamps it 10 days ago, after it had expired, and the stamp no longer helps.
         return Subject{corpus.signedWithTimestamp("stamped", *ids.expiredLeaf, *ids.ca, -100), ids.roots};
       },
       status::kSuccess, status::kSuccess},
      {"ExpiredLeafTimestampedAfterExpiry",
       [](ElfCorpus& corpus, auto& ids) {
         return Subject{corpus.signedWithTimestamp("late", *ids.expiredLeaf, *ids.ca, -10), ids.roots};
       },
       status::kExpired, status::kExpired},
      {"TimestampOutlivesItsAuthoritysCertificate",
       [](ElfCorpus& corpus, auto& ids) {
         // The authority's own certificate has expired too, and the stamp still counts.
         return Subject{corpus.signedWithTimestamp("stamped-retired", *ids.expiredLeaf, *ids.ca, -100,
                                                   ElfCorpus::Stamp::Rfc3161, ids.expiredTsa.get()),
                        ids.roots};
       },
       status::kSuccess, status::kSuccess},
      {"ExpiredLeafLegacyCountersignedWithinValidity",
       [](ElfCorpus& corpus, auto& ids) {
         // The same two dates as in the RFC 3161 cases, with the older countersignature form; both
         // kinds must give the same verdicts.
         return Subject{corpus.signedWithTimestamp("countersigned", *ids.expiredLeaf, *ids.ca, -100,
                                                   ElfCorpus::Stamp::LegacyCountersignature),
                        ids.roots};
       },
       status::kSuccess, status::kSuccess},
      {"ExpiredLeafLegacyCountersignedAfterExpiry",
       [](ElfCorpus& corpus, auto& ids) {
         return Subject{corpus.signedWithTimestamp("countersigned-late", *ids.expiredLeaf, *ids.ca, -10,
                                                   ElfCorpus::Stamp::LegacyCountersignature),
                        ids.roots};
       },
       status::kExpired, status::kExpired},
      {"RootRejectedForCodeSigning",
       [](ElfCorpus& corpus, auto& ids) {
         // A bundle entry stored as a TRUSTED CERTIFICATE that rejects code signing.
         const fs::path rejected = corpus.dir() / "rejected-root.pem";
         // -trustout keeps the rejection in the output, which an ordinary certificate block cannot
         // carry. The file is signed as in the first case, so the rejection alone turns success
         // into explicit distrust.
         const CommandResult marking =
             runCommand({"openssl", "x509", "-in", ids.ca->certificatePem.string(), "-addreject", "codeSigning",
                         "-trustout", "-out", rejected.string()});
         EXPECT_EQ(marking.exitStatus, 0) << marking.output;
         return Subject{corpus.signedByTool("rejected", *ids.leaf, *ids.ca), rejected};
       },
       status::kExplicitDistrust, status::kExplicitDistrust},
      {"TimestampByUntrustedAuthorityIgnored",
       [](ElfCorpus& corpus, auto& ids) {
         // This stamp would succeed with ids.roots. Here its authority is not trusted, so the
         // stamp is ignored and the signer is judged as if unstamped: kExpired, not
         // kSubjectNotTrusted, because the signer itself is in the roots.
         const fs::path file = corpus.signedWithTimestamp("stamped-untrusted", *ids.expiredLeaf, *ids.ca, -100);
         const fs::path leafOnly = corpus.dir() / "expired-leaf-roots.pem";
         writeCertificates(leafOnly, {ids.expiredLeaf.get()});  // trusts the signer, not the TSA's CA
         return Subject{file, leafOnly};
       },
       status::kExpired, status::kExpired},
      {"RevokedLeaf",
       [](ElfCorpus& corpus, auto& ids) {
         return Subject{corpus.signedByTool("revoked", *ids.revokedLeaf, *ids.ca), ids.rootsWithCrl};
       },
       status::kRevoked, status::kRevoked},
      {"SignatureLengthPastStart",
       [](ElfCorpus& corpus, auto& ids) {
         const fs::path file = corpus.signedByTool("oversized", *ids.leaf, *ids.ca);
         // The trailer's last field, a four-byte length, comes right before the 28-byte marker, so
         // 28 + 4 from the end is its high byte. A small signature has 0 there; XOR with 0x7f
         // makes the length at least 0x7f000000, some 2.1 billion bytes, far beyond the file.
         changeByte(file, 28 + 4, 0x7f);  // high byte of the big-endian length
         return Subject{file, ids.roots};
       },
       status::kNoSignature, status::kBadMessage},
      {"SignatureLengthShort",
       [](ElfCorpus& corpus, auto& ids) {
         const fs::path file = corpus.signedByTool("short", *ids.leaf, *ids.ca);
         // Flipping the lowest bit moves the length by one, up from an even value and down from an
         // odd one, so the computed start of the signature is off by one byte.
         changeByte(file, 28 + 1, 0x01);  // low byte: the DER no longer starts where it says
         return Subject{file, ids.roots};
       },
       status::kNoSignature, status::kBadMessage},
      {"TrailerCutOff",
       [](ElfCorpus& corpus, auto& ids) {
         const fs::path file = corpus.signedByTool("cut", *ids.leaf, *ids.ca);
         // Removes 40 - 3 = 37 bytes, which leaves three bytes of the trailer and no marker.
         // Without the marker the file counts as unsigned, hence the same two values as in the
         // Unsigned case.
         fs::resize_file(file, fs::file_size(file) - kTailSize + 3);
         return Subject{file, ids.roots};
       },
       status::kNoSignature, status::kSubjectFormUnknown},
      {"KernelSignFileSignerTrusted",
       [](ElfCorpus& corpus, auto&) {
         // signer ends with this lambda, but Subject holds its own copy of the path, and the
         // identity was made in the corpus folder, which is still there during the check.
         auto signer = makeIdentity(corpus.dir(), {"Kernel Signer", Usage::CodeSigning, nullptr, -1, 365});
         return Subject{corpus.signedByKernelTool("kernel", *signer), signer->certificatePem};
       },
       status::kSuccess, status::kSuccess},
      {"KernelSignFileSignerIssuedByTrustedCa",
       [](ElfCorpus& corpus, auto& ids) {
         const fs::path roots = corpus.dir() / "ca-and-signer.pem";
         // The CA alone would not do: the file carries no certificate, so the signer's has to be
         // found in the roots.
         writeCertificates(roots, {ids.ca.get(), ids.leaf.get()});
         return Subject{corpus.signedByKernelTool("kernel-leaf", *ids.leaf), roots};
       },
       status::kSuccess, status::kSuccess},
      {"KernelSignFileSignerNotTrusted",
       [](ElfCorpus& corpus, auto& ids) {
         auto signer = makeIdentity(corpus.dir(), {"Stray Signer", Usage::CodeSigning, nullptr, -1, 365});
         return Subject{corpus.signedByKernelTool("kernel-stray", *signer), ids.roots};
       },
       status::kSubjectNotTrusted, status::kSubjectNotTrusted},
  };
  return cases;
}

class AppendedSignatureTest : public ::testing::TestWithParam<ElfCase> {};

TEST_P(AppendedSignatureTest, Verdict) {
  const ElfCase& c = GetParam();
  // The corpus must stay in scope until verifyFileTrust returns, since its folder holds the file
  // and in some cases the roots.
  ElfCorpus corpus;
  const Subject subject = c.make(corpus, testIdentities());
  testing_support::ScopedEnvironment environment;
  environment.set("WAYLOFT_TRUST_ROOTS", subject.roots.string());
  const platform::FileTrust trust = platform::verifyFileTrust(subject.file.string());
  EXPECT_EQ(trust.status, c.status) << std::hex << trust.status;
  EXPECT_EQ(trust.lastError, c.lastError) << std::hex << trust.lastError;
}

// The case name becomes the last part of the test's name, so it must be unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Corpus, AppendedSignatureTest, ::testing::ValuesIn(elfCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WayloftSignTest, ResigningReplacesTheSignatureAndKeepsTheMode) {
  const TestIdentities& ids = testIdentities();
  ElfCorpus corpus;
  const fs::path file = corpus.signedByTool("twice", *ids.leaf, *ids.ca);
  const CommandResult again = runCommand({WAYLOFT_SIGN_TOOL, "sign", "--key", ids.leaf->keyPem.string(), "--cert",
                                          ids.leaf->certificatePem.string(), "--chain",
                                          ids.ca->certificatePem.string(), file.string()});
  ASSERT_EQ(again.exitStatus, 0) << again.output;
  const std::string bytes = readText(file);
  const std::string marker = "~Module signature appended~\n";
  // find() gives the first marker, and that one sits at the very end of the file just when there
  // is no earlier one from the first signing.
  EXPECT_EQ(bytes.find(marker), bytes.size() - marker.size()) << "the first signature was not replaced";
  // The copy of /bin/true is executable; a tool that wrote a new file without carrying the mode
  // over would lose this bit.
  EXPECT_NE(fs::status(file).permissions() & fs::perms::owner_exec, fs::perms::none);

  testing_support::ScopedEnvironment environment;
  environment.set("WAYLOFT_TRUST_ROOTS", ids.roots.string());
  const CommandResult verified = runCommand({WAYLOFT_SIGN_TOOL, "verify", file.string()});
  EXPECT_EQ(verified.exitStatus, 0);
  EXPECT_EQ(verified.output, file.string() + ": 0x00000000 verified\n");

  // A failure in the log's notation: hexadecimal and the status's name.
  environment.set("WAYLOFT_TRUST_ROOTS", ids.otherCa->certificatePem.string());
  const CommandResult refused = runCommand({WAYLOFT_SIGN_TOOL, "verify", file.string()});
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(refused.output, file.string() + ": 0x800B0004 TRUST_E_SUBJECT_NOT_TRUSTED\n");
}

TEST(WayloftSignTest, RefusesPeFiles) {
  const TestIdentities& ids = testIdentities();
  testing_support::TempDir dir;
  const fs::path file = dir / "setup.exe";
  // Enough of a header to look like a PE file: 2 + 0x3a bytes reach offset 0x3c, whose four bytes
  // hold 0x40, and "PE" follows at 0x40. The explicit length 4 keeps the zero bytes, at which a
  // plain literal would end.
  testing_support::writeFile(file, "MZ" + std::string(0x3a, '\0') + std::string("\x40\0\0\0", 4) + "PE" +
                                       std::string(200, '\0'));
  const CommandResult signing = runCommand({WAYLOFT_SIGN_TOOL, "sign", "--key", ids.leaf->keyPem.string(), "--cert",
                                            ids.leaf->certificatePem.string(), file.string()});
  EXPECT_EQ(signing.exitStatus, 1);
  // The refusal has to point the user to osslsigncode, which signs PE files.
  EXPECT_NE(signing.output.find("osslsigncode"), std::string::npos) << signing.output;
}

}  // namespace
