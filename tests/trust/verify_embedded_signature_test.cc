// The installer's gate: its verdict, the log line with the status and message, and the status
// in the notation of the README and wayloft-sign.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "log/log.h"
#include "support/pe_builder.h"
#include "platform/file_trust.h"
#include "run_command.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "system/signature_verification.h"
#include "test_identities.h"

namespace {

using namespace trust_testing;
using testing_support::buildPe;
using testing_support::kSectionOffset;
using testing_support::PeFormat;
namespace fs = std::filesystem;

// Gives a test its own folder, log file and trust roots, so the log holds that test's lines and
// the last two can be picked by position. Files are built by pe(), passed to
// VerifyEmbeddedSignature, and judged by the returned verdict and by what reached the log.
class VerifyEmbeddedSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logging::configure((dir_ / "run.log").string());
    environment_.set("WAYLOFT_TRUST_ROOTS", testIdentities().roots.string());
  }

  // The message part of each line of the log.
  std::vector<std::string> logMessages() const {
    std::istringstream lines(testing_support::readFile(dir_ / "run.log"));
    std::vector<std::string> messages;
    for (std::string line; std::getline(lines, line);) {
      // Cuts after the first ") ", so parentheses later in a message survive. A line without that
      // mark is kept whole.
      const std::size_t start = line.find(") ");
      messages.push_back(start == std::string::npos ? line : line.substr(start + 2));
    }
    return messages;
  }
  // The verdict line, the one before the status line that ends the log.
  std::string lastLogMessage() const {
    const auto messages = logMessages();
    // With two messages this picks index 0. The size check comes first because the unsigned
    // subtraction would wrap around on a shorter log.
    return messages.size() < 2 ? std::string() : messages[messages.size() - 2];
  }
  std::string statusLine() const {
    const auto messages = logMessages();
    return messages.empty() ? std::string() : messages.back();
  }

  // Writes a small 32-bit PE file and, given a signer, has osslsigncode sign it into a second
  // file. The chain is built with the trusted CA as issuer, so the signer must be one of that CA's
  // leaves. A null signer gives the unsigned file.
  fs::path pe(const std::string& name, const Identity* signer) {
    const fs::path unsignedFile = dir_ / (name + ".unsigned.exe");
    std::vector<std::uint8_t> image = buildPe(PeFormat::Pe32);
    testing_support::writeFile(unsignedFile, std::string(image.begin(), image.end()));
    if (signer == nullptr) return unsignedFile;
    const TestIdentities& ids = testIdentities();
    const fs::path file = dir_ / (name + ".exe");
    const CommandResult signing =
        runCommand({"osslsigncode", "sign", "-certs", ids.chainOf(*signer, *ids.ca).string(), "-key",
                    signer->keyPem.string(), "-in", unsignedFile.string(), "-out", file.string()});
    // Does not end the test, but puts the tool's output into the failure report.
    EXPECT_EQ(signing.exitStatus, 0) << signing.output;
    return file;
  }

  testing_support::TempDir dir_;
  testing_support::ScopedEnvironment environment_;
};

TEST_F(VerifyEmbeddedSignatureTest, SignedFileIsAcceptedWithTheSuccessMessage) {
  const fs::path file = pe("signed", testIdentities().leaf.get());
  EXPECT_TRUE(FuntionImpl::VerifyEmbeddedSignature(file.string()));
  EXPECT_EQ(lastLogMessage(), " VerifyEmbeddedSignature result is 0, The file \"" + file.string() +
                                  "\" is signed and the signature was verified.");
  EXPECT_EQ(statusLine(), " Signature status: 0x00000000 SUCCESS");
}

TEST_F(VerifyEmbeddedSignatureTest, UnsignedAndMissingFilesAreNotSigned) {
  // A file without a signature and a path that does not exist must give the same verdict.
  for (const fs::path& file : {pe("plain", nullptr), dir_ / "missing.exe"}) {
    EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(file.string()));
    EXPECT_EQ(lastLogMessage(),
              " VerifyEmbeddedSignature result is -2146762496, The file \"" + file.string() + "\" is not signed.");
    EXPECT_EQ(statusLine(), " Signature status: 0x800B0100 TRUST_E_NOSIGNATURE");
  }
}

TEST_F(VerifyEmbeddedSignatureTest, UntrustedSignerIsPresentButNotTrusted) {
  const TestIdentities& ids = testIdentities();
  // Replaces the roots chosen in SetUp, so it has to run before the check. The signature itself is
  // intact; its CA is just not among the roots.
  environment_.set("WAYLOFT_TRUST_ROOTS", ids.otherCa->certificatePem.string());
  EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(pe("untrusted", ids.leaf.get()).string()));
  EXPECT_EQ(lastLogMessage(), " VerifyEmbeddedSignature result is -2146762748, The signature is present, but not trusted.");
  EXPECT_EQ(statusLine(), " Signature status: 0x800B0004 TRUST_E_SUBJECT_NOT_TRUSTED");
}

TEST_F(VerifyEmbeddedSignatureTest, ChangedFileReportsTheStatusInHex) {
  const fs::path file = pe("changed", testIdentities().leaf.get());
  std::string bytes = testing_support::readFile(file);
  // Flipping one bit always changes the byte. It lies in section data covered by the digest, so
  // the signature still decodes but no longer matches the file.
  bytes[kSectionOffset + 1] ^= 1;
  testing_support::writeFile(file, bytes);
  EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(file.string()));
  EXPECT_EQ(lastLogMessage(), " VerifyEmbeddedSignature result is -2146869232, Error is: 0x80096010.");
  EXPECT_EQ(statusLine(), " Signature status: 0x80096010 TRUST_E_BAD_DIGEST");
}

TEST_F(VerifyEmbeddedSignatureTest, UndecodableSignatureIsAnUnknownError) {
  const fs::path file = pe("damaged", testIdentities().leaf.get());
  std::string bytes = testing_support::readFile(file);
  // The signature sits at the end of the file, so dropping 8 bytes cuts into it. The logged number
  // equals that of an unsigned file; the message text is what tells the two apart.
  bytes.resize(bytes.size() - 8);
  testing_support::writeFile(file, bytes);
  EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(file.string()));
  EXPECT_EQ(lastLogMessage(), " VerifyEmbeddedSignature result is -2146762496, An unknown error occurred trying to "
                              "verify the signature of the \"" + file.string() + "\" file.");
}

TEST_F(VerifyEmbeddedSignatureTest, LongMessageIsCutTo255Characters) {
  // A deep path of two-byte characters: the cut must count characters, not bytes.
  fs::path deep = dir_.path();
  // A level adds a separator and 21 characters in 22 bytes. Twelve levels make 264 characters, or
  // 276 bytes, so the path alone is past the limit of 255 wherever the temporary folder lies.
  for (int i = 0; i < 12; ++i) deep /= std::string(20, 'a') + "\xC3\xA9";
  fs::create_directories(deep);
  const fs::path file = deep / "plain.exe";
  fs::copy_file(pe("plain", nullptr), file);
  EXPECT_FALSE(FuntionImpl::VerifyEmbeddedSignature(file.string()));
  // The uncut message, to compare with the logged one. The limit applies to this text, not to the
  // prefix with the result number.
  const std::string message =
      FuntionImpl::signatureVerificationMessage(platform::trust_status::kNoSignature,
                                                platform::trust_status::kNoSignature, file.string());
  const std::string prefix = " VerifyEmbeddedSignature result is -2146762496, ";
  const std::string logged = lastLogMessage();
  ASSERT_EQ(logged.rfind(prefix, 0), 0u);
  const std::string cut = logged.substr(prefix.size());
  std::size_t characters = 0;
  // Counts the bytes that begin a UTF-8 character. For the letter in the path, 0xC3 & 0xC0 is 0xC0
  // and counts, while 0xA9 & 0xC0 is 0x80, a continuation byte, and does not.
  for (char byte : cut) characters += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  EXPECT_EQ(characters, 255u);
  EXPECT_LT(cut.size(), message.size());
  // The logged text must be an unchanged beginning of the full message.
  EXPECT_EQ(message.rfind(cut, 0), 0u);
  // The first byte left out must begin a character; a continuation byte here would mean that the
  // cut fell inside one.
  EXPECT_NE(static_cast<unsigned char>(message[cut.size()]) & 0xC0, 0x80) << "a character was split";
}

// Calls the message function directly with status pairs, so no file, signature or log is needed.
TEST(SignatureVerificationMessageTest, StatusesWithoutAFileOfTheirOwn) {
  namespace status = platform::trust_status;
  EXPECT_EQ(FuntionImpl::signatureVerificationMessage(status::kExplicitDistrust, status::kExplicitDistrust, "x"),
            "The signature is present, but specifically disallowed.");
  // The two statuses may differ: no signature combined with an unknown provider still reads as an
  // unsigned file.
  EXPECT_EQ(FuntionImpl::signatureVerificationMessage(status::kNoSignature, status::kProviderUnknown, "x"),
            "The file \"x\" is not signed.");
  // A match at position 0 checks the beginning of this message and leaves the rest open.
  EXPECT_EQ(FuntionImpl::signatureVerificationMessage(status::kSecuritySettings, status::kSecuritySettings, "x")
                .rfind("CRYPT_E_SECURITY_SETTINGS - The hash representing the subject or the publisher wasn't "
                       "explicitly trusted by the admin",
                       0),
            0u);
}

}  // namespace
