// The installer's signature gate: whether a downloaded file carries a valid signature of a
// publisher the trust roots vouch for (platform/file_trust.h), with one log line saying why.
// Reentrant; called on the install thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {
class SealedProgram;
struct FileTrust;
}  // namespace platform

namespace FuntionImpl {

// Longest message the log line carries, in characters; a longer one is cut.
inline constexpr std::size_t kSignatureMessageMaxChars = 255;

// The message for a verification status and its last error, naming `path` where it does.
std::string signatureVerificationMessage(std::uint32_t status, std::uint32_t lastError, const std::string& path);

// True exactly when the file's signature verifies; the status goes to `statusOut` when given.
// Logs " VerifyEmbeddedSignature result is <status in decimal>, <message>", then the status
// as everything else writes it: " Signature status: 0x800B0100 TRUST_E_NOSIGNATURE".
bool VerifyEmbeddedSignature(const std::string& path, std::uint32_t* statusOut = nullptr);
// The same for a held program's bytes (the ones that will run), named by its path.
bool VerifyEmbeddedSignature(const platform::SealedProgram& program, std::uint32_t* statusOut = nullptr);

}  // namespace FuntionImpl
