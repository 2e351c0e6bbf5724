/*
 * Generates P-256 keys, X.509 certificates and revocation lists in memory with OpenSSL and writes
 * them as PEM for tools and tests to read. makeIdentity fills a certificate, has
 * addUsageExtensions add what its usage calls for, and signs it with the issuer's key or its own.
 * Memory BIOs turn the objects into text, which writeFile stores. A revocation list goes at the
 * end of an existing bundle, so the certificates must be written first.
 */
#include "test_pki.h"

#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <fstream>
#include <stdexcept>

namespace trust_testing {
namespace {

using platform::trust::BioPtr;

// Turns a failed OpenSSL or file step into an exception, so a broken set-up stops the caller
// instead of yielding a half-made identity.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

void addExtension(X509* certificate, const X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  // The context supplies the two certificates that values such as "hash" and "keyid" are computed
  // from.
  X509V3_set_ctx(&context, const_cast<X509*>(issuer), certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "extension");
  // X509_add_ext stores a copy, so this one still has to be freed.
  X509_EXTENSION_free(extension);
}

// Call once the public key is set, since "hash" is computed from it. The issuer needs its own
// subject key identifier by then, because "keyid" copies it.
void addUsageExtensions(X509* certificate, const X509* issuer, Usage usage) {
  if (usage == Usage::CertificateAuthority) {
    addExtension(certificate, issuer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate, issuer, NID_key_usage, "critical,keyCertSign,cRLSign,digitalSignature");
  } else {
    addExtension(certificate, issuer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate, issuer, NID_key_usage, "critical,digitalSignature");
    // Time stamping is marked critical because RFC 3161 demands it and OpenSSL refuses a
    // time-stamp signer without it.
    const char* purpose = usage == Usage::CodeSigning    ? "codeSigning"
                          : usage == Usage::ServerAuth   ? "serverAuth"
                                                         : "critical,timeStamping";
    addExtension(certificate, issuer, NID_ext_key_usage, purpose);
  }
  addExtension(certificate, issuer, NID_subject_key_identifier, "hash");
  // A self-signed certificate is its own issuer and gets no authority key identifier.
  if (issuer != certificate) addExtension(certificate, issuer, NID_authority_key_identifier, "keyid");
}

void writeFile(const std::filesystem::path& file, const std::string& text, bool append = false) {
  std::ofstream out(file, append ? std::ios::app : std::ios::trunc);
  out << text;
  check(static_cast<bool>(out), "write");
}

std::string bioText(BIO* bio) {
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  // The BIO keeps ownership of the buffer, which has no terminating zero, so the text is copied
  // out by length.
  return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

std::string pemText(const X509* certificate) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_X509(bio.get(), certificate) == 1, "PEM");
  return bioText(bio.get());
}

std::unique_ptr<Identity> makeIdentity(const std::filesystem::path& dir, const CertificateSpec& wanted) {
  // Counts up across calls, giving 1000, 1001 and so on. A revocation list names a certificate by
  // issuer and serial, so two leaves of one CA must not share a number.
  static std::atomic<long> serial{1000};
  auto identity = std::make_unique<Identity>();
  identity->key.reset(EVP_EC_gen("P-256"));
  identity->certificate.reset(X509_new());
  X509* certificate = identity->certificate.get();
  check(identity->key && certificate, "key");

  // Versions count from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>("Wayloft tests"), -1, -1, 0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(wanted.name.c_str()), -1,
                             -1, 0);
  const X509* issuer = wanted.issuer ? wanted.issuer->certificate.get() : certificate;
  EVP_PKEY* issuerKey = wanted.issuer ? wanted.issuer->key.get() : identity->key.get();
  // For a self-signed certificate this reads the subject filled in just above, so the name entries
  // must come first.
  X509_set_issuer_name(certificate, X509_get_subject_name(issuer));
  // A null base time means now; the second argument is in days, so -400 puts the start 400 days
  // back.
  X509_time_adj_ex(X509_getm_notBefore(certificate), static_cast<int>(wanted.validFromDays), 0, nullptr);
  X509_time_adj_ex(X509_getm_notAfter(certificate), static_cast<int>(wanted.validUntilDays), 0, nullptr);
  X509_set_pubkey(certificate, identity->key.get());
  addUsageExtensions(certificate, issuer, wanted.usage);
  // The signature covers the names, dates, key and extensions, so nothing in them may change after
  // this.
  check(X509_sign(certificate, issuerKey, EVP_sha256()) > 0, "sign");

  identity->keyPem = dir / (wanted.name + ".key.pem");
  identity->certificatePem = dir / (wanted.name + ".pem");
  BioPtr key(BIO_new(BIO_s_mem()));
  // No cipher and no passphrase: the key is written unencrypted, so a signing tool can read it
  // without a prompt.
  check(key && PEM_write_bio_PrivateKey(key.get(), identity->key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key PEM");
  writeFile(identity->keyPem, bioText(key.get()));
  writeFile(identity->certificatePem, pemText(certificate));
  return identity;
}

// Replaces the file and keeps the order of the list, so a chain has to be passed signer first.
void writeCertificates(const std::filesystem::path& file, const std::vector<const Identity*>& identities) {
  std::string text;
  for (const Identity* identity : identities) text += pemText(identity->certificate.get());
  writeFile(file, text);
}

void appendRevocationList(const std::filesystem::path& file, const Identity& issuer, const Identity& revoked) {
  platform::trust::OpenSslPtr<X509_CRL, X509_CRL_free> list(X509_CRL_new());
  check(list != nullptr, "CRL");
  // Zero-based as well: 1 means a v2 list.
  X509_CRL_set_version(list.get(), 1);
  X509_CRL_set_issuer_name(list.get(), X509_get_subject_name(issuer.certificate.get()));
  platform::trust::OpenSslPtr<ASN1_TIME, ASN1_TIME_free> lastUpdate(X509_time_adj_ex(nullptr, -1, 0, nullptr));
  platform::trust::OpenSslPtr<ASN1_TIME, ASN1_TIME_free> nextUpdate(X509_time_adj_ex(nullptr, 30, 0, nullptr));
  X509_CRL_set1_lastUpdate(list.get(), lastUpdate.get());
  X509_CRL_set1_nextUpdate(list.get(), nextUpdate.get());
  X509_REVOKED* entry = X509_REVOKED_new();
  X509_REVOKED_set_serialNumber(entry, X509_get_serialNumber(revoked.certificate.get()));
  X509_REVOKED_set_revocationDate(entry, lastUpdate.get());
  // The list takes ownership of the entry, so it is not freed here. The serial and date set on it
  // are copies, which leaves the certificate and lastUpdate with their owners.
  X509_CRL_add0_revoked(list.get(), entry);
  X509_CRL_sort(list.get());
  check(X509_CRL_sign(list.get(), issuer.key.get(), EVP_sha256()) > 0, "CRL sign");
  BioPtr bio(BIO_new(BIO_s_mem()));
  check(bio && PEM_write_bio_X509_CRL(bio.get(), list.get()) == 1, "CRL PEM");
  // Opened for appending, which keeps the certificates already in the bundle.
  writeFile(file, bioText(bio.get()), true);
}

}  // namespace trust_testing
