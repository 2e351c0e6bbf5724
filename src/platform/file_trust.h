// Code-signature verification of a file, the platform's trust check: Authenticode for PE
// files, an appended PKCS#7 signature in the module-signature layout for ELF and other files.
// The signer's chain must lead to the trust roots of the setting WAYLOFT_TRUST_ROOTS (a PEM
// file or a folder of them; empty: the system's bundle), and the signer must be allowed to
// sign code. Reentrant: every call reads the roots afresh; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Results keep the numbers of the trust provider the installer was written for.
namespace trust_status {
inline constexpr std::uint32_t kSuccess = 0;
inline constexpr std::uint32_t kNoSignature = 0x800B0100;         // TRUST_E_NOSIGNATURE
inline constexpr std::uint32_t kSubjectFormUnknown = 0x800B0003;  // TRUST_E_SUBJECT_FORM_UNKNOWN
inline constexpr std::uint32_t kProviderUnknown = 0x800B0001;     // TRUST_E_PROVIDER_UNKNOWN
inline constexpr std::uint32_t kSubjectNotTrusted = 0x800B0004;   // TRUST_E_SUBJECT_NOT_TRUSTED
inline constexpr std::uint32_t kExplicitDistrust = 0x800B0111;    // TRUST_E_EXPLICIT_DISTRUST
inline constexpr std::uint32_t kSecuritySettings = 0x80092026;    // CRYPT_E_SECURITY_SETTINGS
inline constexpr std::uint32_t kBadDigest = 0x80096010;           // TRUST_E_BAD_DIGEST
inline constexpr std::uint32_t kBadSignature = 0x80090006;        // NTE_BAD_SIGNATURE
inline constexpr std::uint32_t kBadAlgorithm = 0x80090008;        // NTE_BAD_ALGID
inline constexpr std::uint32_t kExpired = 0x800B0101;             // CERT_E_EXPIRED
inline constexpr std::uint32_t kRevoked = 0x800B010C;             // CERT_E_REVOKED
inline constexpr std::uint32_t kWrongUsage = 0x800B0110;          // CERT_E_WRONG_USAGE
inline constexpr std::uint32_t kFileError = 0x80092003;           // CRYPT_E_FILE_ERROR
inline constexpr std::uint32_t kBadMessage = 0x8009200D;          // CRYPT_E_BAD_MSG
}  // namespace trust_status

struct FileTrust {
  std::uint32_t status = trust_status::kNoSignature;
  // Why a kNoSignature came about: kNoSignature (no signature in a known form),
  // kSubjectFormUnknown (neither PE nor signed), kFileError (unreadable file),
  // kBadMessage (a signature that cannot be decoded). Otherwise equal to status.
  std::uint32_t lastError = trust_status::kNoSignature;
};

FileTrust verifyFileTrust(const std::string& path);

class ByteSource;
// The same check on bytes already held (a sealed program's, a file's).
FileTrust verifyByteTrust(const ByteSource& bytes);

}  // namespace platform
