/*
 * Decodes a PKCS#7 signature and, for Authenticode, the content in it that holds the file's
 * digest. Call decodeSignedData first: decodeIndirectData follows the signed part and its contents
 * without testing them for null. OpenSSL hands over that content as a raw sequence, which
 * DerReader then walks.
 */
#include "platform/trust/signed_data.h"

#include <openssl/objects.h>

#include <cstring>

#include "platform/trust/der_reader.h"

namespace platform::trust {
namespace {

constexpr const char* kSpcIndirectDataOid = "1.3.6.1.4.1.311.2.1.4";

bool hasOid(const ASN1_OBJECT* object, const char* oid) {
  char text[80] = {};
  // The final 1 asks for the dotted number even when OpenSSL has a name for the object, so the
  // comparison does not depend on its tables.
  return object != nullptr && OBJ_obj2txt(text, sizeof text, object, 1) > 0 && std::strcmp(text, oid) == 0;
}

// Expects the complete element, tag and length included, because d2i_ASN1_OBJECT parses those
// itself.
const EVP_MD* acceptedDigest(std::span<const std::uint8_t> oidDer) {
  const unsigned char* cursor = oidDer.data();
  ASN1_OBJECT* object = d2i_ASN1_OBJECT(nullptr, &cursor, static_cast<long>(oidDer.size()));
  if (object == nullptr) return nullptr;
  const int nid = OBJ_obj2nid(object);
  ASN1_OBJECT_free(object);
  switch (nid) {
    case NID_sha1: return EVP_sha1();
    case NID_sha256: return EVP_sha256();
    case NID_sha384: return EVP_sha384();
    case NID_sha512: return EVP_sha512();
    default: return nullptr;  // MD5 and anything unknown
  }
}

}  // namespace

Pkcs7Ptr decodeSignedData(std::span<const std::uint8_t> der) {
  const unsigned char* cursor = der.data();
  Pkcs7Ptr p7(d2i_PKCS7(nullptr, &cursor, static_cast<long>(der.size())));
  if (!p7 || !PKCS7_type_is_signed(p7.get()) || p7->d.sign == nullptr || p7->d.sign->contents == nullptr) {
    return nullptr;
  }
  STACK_OF(PKCS7_SIGNER_INFO)* signers = PKCS7_get_signer_info(p7.get());
  // Exactly one signer, so the verdict can only be about that one; none or several are refused.
  if (signers == nullptr || sk_PKCS7_SIGNER_INFO_num(signers) != 1) return nullptr;
  return p7;
}

bool decodeIndirectData(const PKCS7& signedData, IndirectData& out) {
  const PKCS7* content = signedData.d.sign->contents;
  // The value is a union, so its type is checked before the sequence member is read.
  if (!hasOid(content->type, kSpcIndirectDataOid) || content->d.other == nullptr ||
      content->d.other->type != V_ASN1_SEQUENCE || content->d.other->value.sequence == nullptr) {
    return false;
  }
  const ASN1_STRING* sequence = content->d.other->value.sequence;
  DerReader whole({sequence->data, static_cast<std::size_t>(sequence->length)});
  DerElement indirect, data, digestInfo, algorithm, algorithmOid, digest;
  // Bytes after the outer sequence are refused.
  if (!whole.expect(kDerSequence, indirect) || !whole.atEnd()) return false;

  // SpcIndirectDataContent ::= SEQUENCE { data SpcAttributeTypeAndOptionalValue, messageDigest DigestInfo }
  DerReader fields(indirect.content);
  if (!fields.expect(kDerSequence, data) || !fields.expect(kDerSequence, digestInfo)) return false;
  DerReader digestFields(digestInfo.content);
  if (!digestFields.expect(kDerSequence, algorithm) || !digestFields.expect(kDerOctetString, digest)) {
    return false;
  }
  DerReader algorithmFields(algorithm.content);
  if (!algorithmFields.expect(kDerObjectIdentifier, algorithmOid)) return false;

  // An algorithm that is not accepted leaves this null but still returns true, so the caller can
  // tell it from a malformed message.
  out.digest = acceptedDigest(algorithmOid.whole);
  out.fileDigest.assign(digest.content.begin(), digest.content.end());
  // Without the sequence's own tag and length, since PKCS#7 digests only the content octets. This
  // is a view into signedData, which must outlive it.
  out.signedBytes = indirect.content;
  return true;
}

}  // namespace platform::trust
