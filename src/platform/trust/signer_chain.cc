#include "platform/trust/signer_chain.h"

#include <openssl/x509v3.h>

#include "platform/file_trust.h"

namespace platform::trust {
namespace {

// Revocation information that is missing or stale gives no verdict: the certificate is
// neither accepted nor refused for it. A listed serial still counts as revoked.
int tolerateMissingRevocationInfo(int ok, X509_STORE_CTX* context) {
  if (ok) return ok;
  switch (X509_STORE_CTX_get_error(context)) {
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_CRL_NOT_YET_VALID:
      X509_STORE_CTX_set_error(context, X509_V_OK);
      return 1;
    default:
      return 0;
  }
}

std::uint32_t statusOf(int verifyError) {
  switch (verifyError) {
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return trust_status::kExpired;
    case X509_V_ERR_CERT_REVOKED:
      return trust_status::kRevoked;
    case X509_V_ERR_CERT_REJECTED:
      return trust_status::kExplicitDistrust;
    default:
      return trust_status::kSubjectNotTrusted;
  }
}

// OpenSSL 3 has no code-signing purpose: an extended key usage, when present, must name
// code signing, and a key usage, when present, must allow digital signatures.
bool maySignCode(X509* certificate) {
  const std::uint32_t extensionFlags = X509_get_extension_flags(certificate);
  if ((extensionFlags & EXFLAG_XKUSAGE) && !(X509_get_extended_key_usage(certificate) & XKU_CODE_SIGN)) {
    return false;
  }
  if ((extensionFlags & EXFLAG_KUSAGE) && !(X509_get_key_usage(certificate) & KU_DIGITAL_SIGNATURE)) {
    return false;
  }
  return true;
}

}  // namespace

bool chainHolds(X509* certificate, STACK_OF(X509) * untrusted, const TrustStore& trust, int purpose,
                std::optional<std::time_t> at, int* error) {
  X509StoreContextPtr context(X509_STORE_CTX_new());
  if (!context || !trust.store || !X509_STORE_CTX_init(context.get(), trust.store.get(), certificate, untrusted)) {
    if (error != nullptr) *error = X509_V_ERR_UNSPECIFIED;
    return false;
  }
  X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(context.get());
  X509_VERIFY_PARAM_set_purpose(param, purpose);
  // A root marked as rejected for code signing in the bundle is refused outright.
  X509_VERIFY_PARAM_set_trust(param, X509_TRUST_OBJECT_SIGN);
  unsigned long flags = X509_V_FLAG_PARTIAL_CHAIN;  // every certificate of the bundle is an anchor
  if (trust.hasRevocationLists) flags |= X509_V_FLAG_CRL_CHECK;  // the end certificate only
  X509_VERIFY_PARAM_set_flags(param, flags);
  if (at) X509_STORE_CTX_set_time(context.get(), 0, *at);
  X509_STORE_CTX_set_verify_cb(context.get(), tolerateMissingRevocationInfo);

  const bool holds = X509_verify_cert(context.get()) == 1;
  if (error != nullptr) *error = holds ? X509_V_OK : X509_STORE_CTX_get_error(context.get());
  return holds;
}

std::uint32_t checkSignerChain(X509* signer, STACK_OF(X509) * untrusted, const TrustStore& trust,
                               std::optional<std::time_t> signingTime) {
  int error = X509_V_OK;
  if (!chainHolds(signer, untrusted, trust, X509_PURPOSE_ANY, signingTime, &error)) return statusOf(error);
  if (!maySignCode(signer)) return trust_status::kWrongUsage;
  return trust_status::kSuccess;
}

}  // namespace platform::trust
