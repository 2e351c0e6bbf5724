/*
 * Turns status codes into text with a fixed table of names and a zero-padded number. The combined
 * form asks for the name first and falls back to the number alone when the table has none.
 */
#include "platform/trust_status_text.h"

#include <cstdio>

#include "platform/file_trust.h"

namespace platform {

std::string trustStatusHex(std::uint32_t status) {
  char text[16];
  // The text takes 11 bytes with its terminator, so 16 suffice; 0x1A becomes "0x0000001A".
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
  return text;
}

const char* trustStatusName(std::uint32_t status) {
  namespace s = trust_status;
  switch (status) {
    case s::kSuccess: return "SUCCESS";
    case s::kNoSignature: return "TRUST_E_NOSIGNATURE";
    case s::kSubjectFormUnknown: return "TRUST_E_SUBJECT_FORM_UNKNOWN";
    case s::kProviderUnknown: return "TRUST_E_PROVIDER_UNKNOWN";
    case s::kSubjectNotTrusted: return "TRUST_E_SUBJECT_NOT_TRUSTED";
    case s::kExplicitDistrust: return "TRUST_E_EXPLICIT_DISTRUST";
    case s::kSecuritySettings: return "CRYPT_E_SECURITY_SETTINGS";
    case s::kBadDigest: return "TRUST_E_BAD_DIGEST";
    case s::kBadSignature: return "NTE_BAD_SIGNATURE";
    case s::kBadAlgorithm: return "NTE_BAD_ALGID";
    case s::kExpired: return "CERT_E_EXPIRED";
    case s::kRevoked: return "CERT_E_REVOKED";
    case s::kWrongUsage: return "CERT_E_WRONG_USAGE";
    case s::kFileError: return "CRYPT_E_FILE_ERROR";
    case s::kBadMessage: return "CRYPT_E_BAD_MSG";
    // An empty string, not null: trustStatusText builds a std::string from it, which null would
    // break.
    default: return "";
  }
}

std::string trustStatusText(std::uint32_t status) {
  const std::string name = trustStatusName(status);
  return name.empty() ? trustStatusHex(status) : trustStatusHex(status) + " " + name;
}

}  // namespace platform
