/*
 * Verifies a file's or held program's signature through the platform layer and logs the outcome.
 * Both VerifyEmbeddedSignature overloads pass their result to reportTrust, which builds the
 * message, cuts it to the limit, writes two log lines and hands back the status.
 */
#include "system/signature_verification.h"

#include <cstdio>

#include "log/log.h"
#include "platform/file_trust.h"
#include "platform/sealed_program.h"
#include "platform/trust_status_text.h"

namespace FuntionImpl {
namespace {

namespace status = platform::trust_status;

// The first `limit` characters of UTF-8 text, never splitting a character.
std::string cutToCharacters(const std::string& text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx, so any other byte begins a character.
    const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // The count rises only at a character's first byte, and the cut falls just before the
    // character that would exceed the limit. With limit 1, a two-byte letter followed by "a" is
    // cut at index 2, keeping the letter whole.
    if (startsCharacter && characters++ == limit) return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::string signatureVerificationMessage(std::uint32_t result, std::uint32_t lastError, const std::string& path) {
  switch (result) {
    case status::kSuccess:
      return "The file \"" + path + "\" is signed and the signature was verified.";
    case status::kNoSignature:
      // The status alone does not settle that the file is unsigned; only these three last errors
      // do. Any other one is reported as an unknown verification error.
      if (lastError == status::kNoSignature || lastError == status::kSubjectFormUnknown ||
          lastError == status::kProviderUnknown) {
        return "The file \"" + path + "\" is not signed.";
      }
      return "An unknown error occurred trying to verify the signature of the \"" + path + "\" file.";
    case status::kExplicitDistrust:
      return "The signature is present, but specifically disallowed.";
    case status::kSubjectNotTrusted:
      return "The signature is present, but not trusted.";
    case status::kSecuritySettings:
      return "CRYPT_E_SECURITY_SETTINGS - The hash representing the subject or the publisher wasn't explicitly "
             "trusted by the admin and admin policy has disabled user trust. No signature, publisher or timestamp "
             "errors.";
    default: {
      // The longest text, with eight hex digits, takes 22 bytes including its terminating zero.
      char text[32];
      std::snprintf(text, sizeof text, "Error is: 0x%x.", static_cast<unsigned>(result));
      return text;
    }
  }
}

namespace {

bool reportTrust(const platform::FileTrust& trust, const std::string& path, std::uint32_t* statusOut) {
  const std::string message =
      cutToCharacters(signatureVerificationMessage(trust.status, trust.lastError, path), kSignatureMessageMaxChars);
  // The signed cast makes failure codes with the top bit set print as negative numbers: 0x800B0100
  // appears as -2146762496.
  LOG(INFO) << " VerifyEmbeddedSignature result is " << static_cast<std::int32_t>(trust.status) << ", " << message;
  // The line above keeps its decimal; the README and wayloft-sign name statuses this way.
  LOG(INFO) << " Signature status: " << platform::trustStatusText(trust.status);
  // Stored on failure as well, so a caller that gets false can still learn the reason.
  if (statusOut != nullptr) *statusOut = trust.status;
  return trust.status == status::kSuccess;
}

}  // namespace

bool VerifyEmbeddedSignature(const std::string& path, std::uint32_t* statusOut) {
  return reportTrust(platform::verifyFileTrust(path), path, statusOut);
}

// The path only names the program in the message; the program object itself is what gets verified.
bool VerifyEmbeddedSignature(const platform::SealedProgram& program, std::uint32_t* statusOut) {
  return reportTrust(platform::verifyTrust(program), program.path(), statusOut);
}

}  // namespace FuntionImpl
