/*
 * Turns a decoded SignedData and a callback that digests its content into one trust status. The
 * signer's certificate is found first, because its public key is needed to check the signature
 * value; its chain is judged only after that signature holds, at the time a countersignature
 * proves. The first step that fails decides the status, and later ones are not run.
 */
#include "platform/trust/signer_verification.h"

#include <openssl/err.h>

#include "platform/file_trust.h"
#include "platform/trust/content_digest.h"
#include "platform/trust/signer_chain.h"
#include "platform/trust/signing_timestamp.h"

namespace platform::trust {
namespace {

// The pointer is borrowed from the SignedData or from `trust`, so callers must not free it. Issuer
// and serial only select a candidate; the signature and chain checks decide whether it counts.
X509* findSigner(PKCS7* signedData, PKCS7_SIGNER_INFO* signer, const TrustStore& trust) {
  PKCS7_ISSUER_AND_SERIAL* id = signer->issuer_and_serial;
  if (id == nullptr) return nullptr;
  if (X509* own = X509_find_by_issuer_and_serial(signedData->d.sign->cert, id->issuer, id->serial)) return own;
  return trust.certificates ? X509_find_by_issuer_and_serial(trust.certificates.get(), id->issuer, id->serial)
                            : nullptr;
}

// Lengths are compared first, so a stated 20-byte value against a computed 32-byte one is false
// before any byte is read.
bool sameBytes(const ASN1_OCTET_STRING* stated, const std::vector<std::uint8_t>& computed) {
  return stated != nullptr && static_cast<std::size_t>(stated->length) == computed.size() &&
         CRYPTO_memcmp(stated->data, computed.data(), computed.size()) == 0;
}

// The signature value over `digest` (of the content, or of the signed attributes).
bool signatureHolds(PKCS7_SIGNER_INFO* signer, X509* certificate, const EVP_MD* md,
                    const std::vector<std::uint8_t>& digest) {
  OpenSslPtr<EVP_PKEY_CTX, EVP_PKEY_CTX_free> context(EVP_PKEY_CTX_new(X509_get0_pubkey(certificate), nullptr));
  // EVP_PKEY_verify takes a finished digest, not the message, so the algorithm must be set first.
  // It can also return 0 or a negative value; only 1 counts.
  return context && EVP_PKEY_verify_init(context.get()) == 1 &&
         EVP_PKEY_CTX_set_signature_md(context.get(), md) == 1 &&
         EVP_PKEY_verify(context.get(), signer->enc_digest->data, static_cast<std::size_t>(signer->enc_digest->length),
                         digest.data(), digest.size()) == 1;
}

std::uint32_t checkSignature(PKCS7_SIGNER_INFO* signer, X509* certificate, const ContentDigester& digestContent) {
  const EVP_MD* md = signer->digest_alg != nullptr ? EVP_get_digestbyobj(signer->digest_alg->algorithm) : nullptr;
  if (md == nullptr || EVP_MD_get_type(md) == NID_md5 || signer->enc_digest == nullptr) {
    return trust_status::kBadAlgorithm;
  }
  const std::vector<std::uint8_t> contentDigest = digestContent(md);
  if (contentDigest.empty()) return trust_status::kFileError;
  // A missing attribute stack counts as -1 and an empty one as 0; in both cases the signature
  // covers the content digest directly.
  if (sk_X509_ATTRIBUTE_num(signer->auth_attr) <= 0) {
    return signatureHolds(signer, certificate, md, contentDigest) ? trust_status::kSuccess
                                                                  : trust_status::kBadSignature;
  }
  // With signed attributes the signature covers them, and they carry the content's digest.
  ASN1_TYPE* messageDigest = PKCS7_get_signed_attribute(signer, NID_pkcs9_messageDigest);
  if (messageDigest == nullptr || messageDigest->type != V_ASN1_OCTET_STRING ||
      !sameBytes(messageDigest->value.octet_string, contentDigest)) {
    return trust_status::kBadDigest;
  }
  unsigned char* attributes = nullptr;
  // In the SignerInfo these attributes carry a context tag, but the signature covers them tagged
  // as a SET. PKCS7_ATTR_VERIFY writes that tag and keeps the order they arrived in, since sorting
  // them again could change the signed bytes.
  const int length =
      ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(signer->auth_attr), &attributes, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
  if (length <= 0) return trust_status::kBadSignature;
  const std::vector<std::uint8_t> attributesDigest =
      digestBytes({attributes, static_cast<std::size_t>(length)}, md);
  OPENSSL_free(attributes);
  return !attributesDigest.empty() && signatureHolds(signer, certificate, md, attributesDigest)
             ? trust_status::kSuccess
             : trust_status::kBadSignature;
}

}  // namespace

std::uint32_t verifySigner(PKCS7* signedData, const ContentDigester& digestContent, const TrustStore& trust) {
  PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(signedData), 0);
  X509* certificate = findSigner(signedData, signer, trust);
  if (certificate == nullptr) return trust_status::kSubjectNotTrusted;

  std::uint32_t status = checkSignature(signer, certificate, digestContent);
  if (status == trust_status::kSuccess) {
    const std::optional<std::time_t> signingTime = provenSigningTime(signedData, signer, trust);
    status = checkSignerChain(certificate, signedData->d.sign->cert, trust, signingTime);
  }
  // Failed steps leave entries in this thread's OpenSSL error queue, which a later caller could
  // mistake for its own.
  ERR_clear_error();
  return status;
}

}  // namespace platform::trust
