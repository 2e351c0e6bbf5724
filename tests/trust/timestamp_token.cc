/*
 * Plays the time-stamping authority in process: it hashes the first signer's signature value with
 * SHA-256, has the authority's key sign that digest together with a chosen time, and hangs the
 * result on the signer. The modern path builds a request with requestFor, lets OpenSSL's TS
 * responder answer it and keeps the token; the legacy path signs a second PKCS#7 signer info by
 * hand. Both store their DER as an unsigned attribute, which the original signature does not
 * cover, so that signature stays valid.
 */
#include "timestamp_token.h"

#include <openssl/ts.h>

#include <vector>

namespace trust_testing {
namespace {

using platform::trust::BioPtr;
using platform::trust::OpenSslPtr;

// Stands in for the responder's clock: `at` is the pointer registered with the callback, and
// returning 1 reports success.
int fixedTime(TS_RESP_CTX*, void* at, long* seconds, long* microseconds) {
  *seconds = static_cast<long>(*static_cast<const std::time_t*>(at));
  *microseconds = 0;
  return 1;
}

// The responder takes over the returned integer and frees it, so a new one is made per call.
ASN1_INTEGER* serialNumber(TS_RESP_CTX*, void*) {
  ASN1_INTEGER* serial = ASN1_INTEGER_new();
  ASN1_INTEGER_set(serial, 1);
  return serial;
}

// A DER time-stamp request for the digest of `bytes`.
std::vector<unsigned char> requestFor(const ASN1_OCTET_STRING* bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(bytes->data, static_cast<std::size_t>(bytes->length), digest, &digestLength, EVP_sha256(), nullptr);
  OpenSslPtr<TS_REQ, TS_REQ_free> request(TS_REQ_new());
  OpenSslPtr<TS_MSG_IMPRINT, TS_MSG_IMPRINT_free> imprint(TS_MSG_IMPRINT_new());
  OpenSslPtr<X509_ALGOR, X509_ALGOR_free> algorithm(X509_ALGOR_new());
  X509_ALGOR_set0(algorithm.get(), OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr);
  // The setters here and below store copies of the algorithm and the imprint, so the smart
  // pointers still free their own objects.
  TS_MSG_IMPRINT_set_algo(imprint.get(), algorithm.get());
  TS_MSG_IMPRINT_set_msg(imprint.get(), digest, static_cast<int>(digestLength));
  TS_REQ_set_version(request.get(), 1);
  TS_REQ_set_msg_imprint(request.get(), imprint.get());
  // Asks for certificates in the token; without this the responder leaves out the authority's
  // certificate and the chain given to it.
  TS_REQ_set_cert_req(request.get(), 1);
  // Starting from null makes OpenSSL allocate the buffer, which is then released with
  // OPENSSL_free.
  unsigned char* der = nullptr;
  const int length = i2d_TS_REQ(request.get(), &der);
  std::vector<unsigned char> result(der, der + (length > 0 ? length : 0));
  OPENSSL_free(der);
  return result;
}

}  // namespace

bool addTimestamp(PKCS7* signedData, const Identity& tsa, const Identity& tsaIssuer, std::time_t at) {
  PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(signedData), 0);
  OpenSslPtr<TS_RESP_CTX, TS_RESP_CTX_free> context(TS_RESP_CTX_new());
  OpenSslPtr<ASN1_OBJECT, ASN1_OBJECT_free> policy(OBJ_txt2obj("1.3.6.1.4.1.99999.1", 1));
  platform::trust::X509StackPtr chain(sk_X509_new_null());
  if (signer == nullptr || !context || !policy || !chain) return false;
  // sk_X509_push takes no reference of its own, so one is added for the stack.
  X509_up_ref(tsaIssuer.certificate.get());
  sk_X509_push(chain.get(), tsaIssuer.certificate.get());
  // Setting the signer certificate also checks its purpose, so `tsa` has to be made with
  // Usage::TimeStamping. SHA-256 must be registered too, or the responder rejects the digest in
  // the request. The default policy answers a request that names none.
  if (TS_RESP_CTX_set_signer_cert(context.get(), tsa.certificate.get()) != 1 ||
      TS_RESP_CTX_set_signer_key(context.get(), tsa.key.get()) != 1 ||
      TS_RESP_CTX_set_certs(context.get(), chain.get()) != 1 ||
      TS_RESP_CTX_set_def_policy(context.get(), policy.get()) != 1 ||
      TS_RESP_CTX_add_md(context.get(), EVP_sha256()) != 1) {
    return false;
  }
  // The address of a parameter is enough, because the response is created before this function
  // returns.
  TS_RESP_CTX_set_time_cb(context.get(), fixedTime, &at);
  TS_RESP_CTX_set_serial_cb(context.get(), serialNumber, nullptr);

  const std::vector<unsigned char> request = requestFor(signer->enc_digest);
  BioPtr requestBio(BIO_new_mem_buf(request.data(), static_cast<int>(request.size())));
  OpenSslPtr<TS_RESP, TS_RESP_free> response(TS_RESP_create_response(context.get(), requestBio.get()));
  // The token belongs to the response, which therefore has to live until the token is encoded. A
  // rejected request yields a response without a token.
  PKCS7* token = response ? TS_RESP_get_token(response.get()) : nullptr;
  if (token == nullptr) return false;

  unsigned char* der = nullptr;
  const int length = i2d_PKCS7(token, &der);
  if (length <= 0) return false;
  ASN1_STRING* value = ASN1_STRING_new();
  ASN1_STRING_set(value, der, length);
  OPENSSL_free(der);
  // V_ASN1_SEQUENCE inserts the finished DER as it is, and on success the signer owns `value`.
  return PKCS7_add_attribute(signer, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, value) == 1;
}

bool addLegacyCountersignature(PKCS7* signedData, const Identity& tsa, std::time_t at) {
  PKCS7_SIGNER_INFO* signer = sk_PKCS7_SIGNER_INFO_value(PKCS7_get_signer_info(signedData), 0);
  OpenSslPtr<PKCS7_SIGNER_INFO, PKCS7_SIGNER_INFO_free> counter(PKCS7_SIGNER_INFO_new());
  if (signer == nullptr || !counter ||
      PKCS7_SIGNER_INFO_set(counter.get(), tsa.certificate.get(), tsa.key.get(), EVP_sha256()) != 1) {
    return false;
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  EVP_Digest(signer->enc_digest->data, static_cast<std::size_t>(signer->enc_digest->length), digest, &digestLength,
             EVP_sha256(), nullptr);
  // The add0 call below hands this time over to the counter-signer, so it is not freed here.
  ASN1_TIME* signingTime = ASN1_TIME_set(nullptr, at);
  // The three attributes must be in place before PKCS7_SIGNER_INFO_sign, because that call signs
  // the attributes and not the digest directly. The digest attribute is what ties the
  // countersignature to the signer's signature value.
  if (PKCS7_add_attrib_content_type(counter.get(), OBJ_nid2obj(NID_pkcs7_data)) != 1 ||
      PKCS7_add0_attrib_signing_time(counter.get(), signingTime) != 1 ||
      PKCS7_add1_attrib_digest(counter.get(), digest, static_cast<int>(digestLength)) != 1 ||
      PKCS7_SIGNER_INFO_sign(counter.get()) != 1 || PKCS7_add_certificate(signedData, tsa.certificate.get()) != 1) {
    return false;
  }
  unsigned char* der = nullptr;
  const int length = i2d_PKCS7_SIGNER_INFO(counter.get(), &der);
  if (length <= 0) return false;
  ASN1_STRING* value = ASN1_STRING_new();
  ASN1_STRING_set(value, der, length);
  OPENSSL_free(der);
  return PKCS7_add_attribute(signer, NID_pkcs9_countersignature, V_ASN1_SEQUENCE, value) == 1;
}

}  // namespace trust_testing
