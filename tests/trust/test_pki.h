// Keys and certificates made at test time (EC P-256, quick to make): a CA, leaves with or
// without the code-signing usage, expired leaves, a time-stamping authority, revocation
// lists. Each identity is also written as PEM files. Tests only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/trust/openssl_handles.h"

namespace trust_testing {

using KeyPtr = platform::trust::OpenSslPtr<EVP_PKEY, EVP_PKEY_free>;

enum class Usage { CertificateAuthority, CodeSigning, ServerAuth, TimeStamping };

struct Identity {
  KeyPtr key;
  platform::trust::X509Ptr certificate;
  std::filesystem::path keyPem;
  std::filesystem::path certificatePem;
};

struct CertificateSpec {
  std::string name;
  Usage usage = Usage::CodeSigning;
  const Identity* issuer = nullptr;  // null: self-signed
  long validFromDays = -1;            // relative to now
  long validUntilDays = 365;
};

// Makes the key and certificate and writes <dir>/<name>.key.pem and <dir>/<name>.pem.
std::unique_ptr<Identity> makeIdentity(const std::filesystem::path& dir, const CertificateSpec& wanted);

// A PEM file of the given certificates, e.g. a trust bundle or a signer's chain.
void writeCertificates(const std::filesystem::path& file, const std::vector<const Identity*>& identities);

// Appends to `file` a revocation list of `issuer` that revokes `revoked`.
void appendRevocationList(const std::filesystem::path& file, const Identity& issuer, const Identity& revoked);

// A certificate as PEM text.
std::string pemText(const X509* certificate);

}  // namespace trust_testing
