/*
 * Walks the signer's unsigned attributes until one yields a time that verifies. Each candidate is
 * sent by its object identifier to the token or the countersignature check; both tie the stamp to
 * this signer's signature value, and both judge the authority's certificate at the stamped time. A
 * candidate that fails gives no time and the walk goes on, so an empty result means that nothing
 * was proven.
 */
#include "platform/trust/signing_timestamp.h"

#include <openssl/err.h>
#include <openssl/x509v3.h>

#include <cstring>
#include <vector>

#include "platform/trust/signer_chain.h"

namespace platform::trust {
namespace {

constexpr const char* kAuthenticodeTimestampOid = "1.3.6.1.4.1.311.3.3.1";

// timegm reads the parts as UTC; mktime would shift the result by the machine's time zone.
std::optional<std::time_t> toTime(const ASN1_TIME* time) {
  std::tm parts{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) return std::nullopt;
  return timegm(&parts);
}

// With a known `nid`, `oid` is not read and may be null. NID_undef selects the comparison by
// dotted text, because OBJ_obj2nid gives NID_undef for identifiers it does not know and comparing
// numbers would match them all.
bool attributeIs(X509_ATTRIBUTE* attribute, int nid, const char* oid) {
  const ASN1_OBJECT* object = X509_ATTRIBUTE_get0_object(attribute);
  if (nid != NID_undef) return OBJ_obj2nid(object) == nid;
  char text[80] = {};
  return OBJ_obj2txt(text, sizeof text, object, 1) > 0 && std::strcmp(text, oid) == 0;
}

// The type is checked before the union is read. The string is the whole DER element, header
// included, so the callers can decode it; it stays owned by the attribute.
const ASN1_STRING* sequenceValue(X509_ATTRIBUTE* attribute) {
  const ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attribute, 0);
  if (value == nullptr || value->type != V_ASN1_SEQUENCE) return nullptr;
  return value->value.sequence;
}

// Takes new references, so the verify context can free its stack while the SignedData keeps its
// own certificates.
X509StackPtr copyOf(STACK_OF(X509) * certificates) {
  return X509StackPtr(certificates != nullptr ? X509_chain_up_ref(certificates) : sk_X509_new_null());
}

// An RFC 3161 token whose message imprint is the digest of the signer's signature value.
std::optional<std::time_t> timeFromToken(const ASN1_STRING* der, PKCS7* signedData, PKCS7_SIGNER_INFO* signer,
                                         const TrustStore& trust) {
  const unsigned char* cursor = der->data;
  Pkcs7Ptr token(d2i_PKCS7(nullptr, &cursor, der->length));
  if (!token || !PKCS7_type_is_signed(token.get()) || !trust.store) return std::nullopt;
  TsTokenInfoPtr info(PKCS7_to_TS_TST_INFO(token.get()));
  // The time is read before the token is verified because the chain check needs it; it is returned
  // only if verification succeeds.
  const std::optional<std::time_t> stampTime = info ? toTime(TS_TST_INFO_get_time(info.get())) : std::nullopt;
  if (!stampTime) return std::nullopt;

  TsVerifyContextPtr context(TS_VERIFY_CTX_new());
  BioPtr data(BIO_new_mem_buf(signer->enc_digest->data, signer->enc_digest->length));
  // The store reference is taken last in this condition, so an earlier failure has none to give
  // back.
  if (!context || !data || !X509_STORE_up_ref(trust.store.get())) return std::nullopt;
  // The context takes ownership of the data, the store reference and the certificates.
  TS_VERIFY_CTX_set_flags(context.get(), TS_VFY_VERSION | TS_VFY_SIGNATURE | TS_VFY_DATA);
  TS_VERIFY_CTX_set_data(context.get(), data.release());
  TS_VERIFY_CTX_set_store(context.get(), trust.store.get());
  TS_VERIFY_CTS_set_certs(context.get(), copyOf(signedData->d.sign->cert).release());

  // The authority's chain is judged when it stamped, like the legacy form's: a stamp outlives
  // its authority's certificate. The store is this call's own; its time is reset at once.
  X509_VERIFY_PARAM* storeParameters = X509_STORE_get0_param(trust.store.get());
  X509_VERIFY_PARAM_set_time(storeParameters, *stampTime);
  const bool verified = TS_RESP_verify_token(context.get(), token.get()) == 1;
  // The signer's chain is later checked against this same store. Left set, the time of a token
  // that failed would still date that check.
  X509_VERIFY_PARAM_clear_flags(storeParameters, X509_V_FLAG_USE_CHECK_TIME);
  return verified ? stampTime : std::nullopt;
}

// The buffer starts at the largest digest size and is cut to what was written, 20 bytes for SHA-1;
// empty means failure.
std::vector<unsigned char> digestOf(const EVP_MD* md, const ASN1_OCTET_STRING* bytes) {
  std::vector<unsigned char> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  if (EVP_Digest(bytes->data, bytes->length, digest.data(), &length, md, nullptr) != 1) return {};
  digest.resize(length);
  return digest;
}

// The legacy form: a SignerInfo whose message digest is that of the signer's signature value.
std::optional<std::time_t> timeFromCountersignature(const ASN1_STRING* der, PKCS7* signedData,
                                                    PKCS7_SIGNER_INFO* signer, const TrustStore& trust) {
  const unsigned char* cursor = der->data;
  OpenSslPtr<PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO_free> counter(d2i_PKCS7_SIGNER_INFO(nullptr, &cursor, der->length));
  if (!counter || counter->issuer_and_serial == nullptr || counter->auth_attr == nullptr) return std::nullopt;
  X509* tsa = X509_find_by_issuer_and_serial(signedData->d.sign->cert, counter->issuer_and_serial->issuer,
                                             counter->issuer_and_serial->serial);
  const EVP_MD* md = EVP_get_digestbyobj(counter->digest_alg->algorithm);
  ASN1_TYPE* messageDigest = PKCS7_get_signed_attribute(counter.get(), NID_pkcs9_messageDigest);
  ASN1_TYPE* signingTime = PKCS7_get_signed_attribute(counter.get(), NID_pkcs9_signingTime);
  if (tsa == nullptr || md == nullptr || messageDigest == nullptr || messageDigest->type != V_ASN1_OCTET_STRING ||
      signingTime == nullptr || (signingTime->type != V_ASN1_UTCTIME && signingTime->type != V_ASN1_GENERALIZEDTIME)) {
    return std::nullopt;
  }
  // This ties the stamp to this signature: a countersignature taken from another file states
  // another digest and ends here.
  const std::vector<unsigned char> expected = digestOf(md, signer->enc_digest);
  const ASN1_OCTET_STRING* stated = messageDigest->value.octet_string;
  if (expected.empty() || static_cast<std::size_t>(stated->length) != expected.size() ||
      std::memcmp(stated->data, expected.data(), expected.size()) != 0) {
    return std::nullopt;
  }

  // The signature covers the DER of the signed attributes as a SET.
  unsigned char* attributes = nullptr;
  const int attributesLength =
      ASN1_item_i2d(reinterpret_cast<ASN1_VALUE*>(counter->auth_attr), &attributes, ASN1_ITEM_rptr(PKCS7_ATTR_VERIFY));
  if (attributesLength <= 0) return std::nullopt;
  DigestContextPtr verify(EVP_MD_CTX_new());
  const bool signatureHolds =
      verify && EVP_DigestVerifyInit(verify.get(), nullptr, md, nullptr, X509_get0_pubkey(tsa)) == 1 &&
      EVP_DigestVerify(verify.get(), counter->enc_digest->data, counter->enc_digest->length, attributes,
                       static_cast<std::size_t>(attributesLength)) == 1;
  OPENSSL_free(attributes);
  if (!signatureHolds) return std::nullopt;

  // UTCTime and GeneralizedTime share one string type in the union, so this member reads both. The
  // time is a signed attribute, covered by the signature just checked.
  const std::optional<std::time_t> time = toTime(signingTime->value.utctime);
  // With a certificate valid from 2010 to 2012, a stamp from 2011 can still hold years later.
  if (!time || !chainHolds(tsa, signedData->d.sign->cert, trust, X509_PURPOSE_ANY, *time)) return std::nullopt;
  if ((X509_get_extension_flags(tsa) & EXFLAG_XKUSAGE) && !(X509_get_extended_key_usage(tsa) & XKU_TIMESTAMP)) {
    return std::nullopt;
  }
  return time;
}

}  // namespace

std::optional<std::time_t> provenSigningTime(PKCS7* signedData, PKCS7_SIGNER_INFO* signer, const TrustStore& trust) {
  if (signer->enc_digest == nullptr) return std::nullopt;
  // Stamps sit among the unsigned attributes because they are made over the finished signature. A
  // null stack counts as -1, so the loop does not run.
  STACK_OF(X509_ATTRIBUTE)* attributes = signer->unauth_attr;
  std::optional<std::time_t> time;
  for (int i = 0; !time && i < sk_X509_ATTRIBUTE_num(attributes); ++i) {
    X509_ATTRIBUTE* attribute = sk_X509_ATTRIBUTE_value(attributes, i);
    const ASN1_STRING* value = sequenceValue(attribute);
    if (value == nullptr) continue;
    if (attributeIs(attribute, NID_undef, kAuthenticodeTimestampOid) ||
        attributeIs(attribute, NID_id_smime_aa_timeStampToken, nullptr)) {
      time = timeFromToken(value, signedData, signer, trust);
    } else if (attributeIs(attribute, NID_pkcs9_countersignature, nullptr)) {
      time = timeFromCountersignature(value, signedData, signer, trust);
    }
  }
  ERR_clear_error();
  return time;
}

}  // namespace platform::trust
