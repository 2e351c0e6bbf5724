/*
 * Judges a file by the signature it carries. A path or a sealed program is reduced to a byte
 * source, and verifyByteTrust picks the form: the PE certificate table first, the appended layout
 * only for files that are not PE. Both branches decode the PKCS#7 and hand verifySigner a callback
 * that digests the signed content with the algorithm it is passed. The roots are loaded only once
 * a signature has been found.
 */
#include "platform/file_trust.h"
#include "platform/sealed_program.h"

#include <openssl/crypto.h>
#include <openssl/err.h>

#include "platform/trust/appended_signature.h"
#include "platform/trust/content_digest.h"
#include "platform/binary/file_byte_source.h"
#include "platform/trust/pe_image.h"
#include "platform/trust/signed_data.h"
#include "platform/trust/signer_verification.h"
#include "platform/trust/trust_store.h"
#include "settings/settings.h"

namespace platform {
namespace {

FileTrust verdict(std::uint32_t status) { return {status, status}; }
// The first code stays kNoSignature while the second keeps the cause, such as a file error;
// verdict() puts one code in both.
FileTrust noSignature(std::uint32_t why) { return {trust_status::kNoSignature, why}; }

// Checks two links: the file must match the digest stored in the signed content, and that content
// must be what the signer signed.
FileTrust verifyAuthenticode(const ByteSource& file, const trust::PeImage& image, const trust::TrustStore& roots) {
  trust::Pkcs7Ptr signedData = trust::decodeSignedData(image.signature);
  trust::IndirectData indirect;
  if (!signedData || !trust::decodeIndirectData(*signedData, indirect)) return noSignature(trust_status::kBadMessage);
  // Has to precede the hashing: digestRanges returns an empty result for a null digest, which
  // would be reported as a file error.
  if (indirect.digest == nullptr) return verdict(trust_status::kBadAlgorithm);

  const std::vector<std::uint8_t> fileDigest = trust::digestRanges(file, image.digestRanges, indirect.digest);
  if (fileDigest.empty()) return noSignature(trust_status::kFileError);
  // Sizes are compared first, as the stored digest can have any length and CRYPTO_memcmp reads the
  // same count from both buffers.
  if (fileDigest.size() != indirect.fileDigest.size() ||
      CRYPTO_memcmp(fileDigest.data(), indirect.fileDigest.data(), fileDigest.size()) != 0) {
    return verdict(trust_status::kBadDigest);
  }
  // The signer signed the SpcIndirectDataContent, which carries the file's digest.
  const auto digestContent = [&](const EVP_MD* md) { return trust::digestBytes(indirect.signedBytes, md); };
  return verdict(trust::verifySigner(signedData.get(), digestContent, roots));
}

// Here the signature covers the file's leading bytes directly, so there is no stored file digest
// to compare first.
FileTrust verifyAppended(const ByteSource& file, const trust::AppendedSignature& appended,
                         const trust::TrustStore& roots) {
  trust::Pkcs7Ptr signedData = trust::decodeSignedData(appended.signature);
  if (!signedData) return noSignature(trust_status::kBadMessage);
  const trust::ByteRange data{0, appended.dataLength};
  const auto digestContent = [&](const EVP_MD* md) { return trust::digestRanges(file, {&data, 1}, md); };
  return verdict(trust::verifySigner(signedData.get(), digestContent, roots));
}

}  // namespace

FileTrust verifyFileTrust(const std::string& path) {
  const FileByteSource file(path);
  if (file.openError() == FileByteSource::OpenError::NotFound) return noSignature(trust_status::kNoSignature);
  if (!file.isOpen()) return noSignature(trust_status::kFileError);
  return verifyByteTrust(file);
}

FileTrust verifyTrust(const SealedProgram& program) { return verifyByteTrust(program.bytes()); }

FileTrust verifyByteTrust(const ByteSource& file) {
  FileTrust result;
  const trust::PeImage image = trust::parsePeImage(file);
  // An unsigned PE file ends here; it is not searched for an appended signature.
  if (image.kind == trust::PeImage::Kind::Unsigned) return noSignature(trust_status::kNoSignature);
  if (image.kind == trust::PeImage::Kind::Malformed) return noSignature(trust_status::kBadMessage);
  if (image.kind == trust::PeImage::Kind::Signed) {
    result = verifyAuthenticode(file, image, trust::loadTrustStore(settings::value(settings::Setting::TrustRoots)));
  } else {
    const trust::AppendedSignature appended = trust::parseAppendedSignature(file);
    // Neither a PE file nor one that ends with the marker.
    if (appended.kind == trust::AppendedSignature::Kind::None) return noSignature(trust_status::kSubjectFormUnknown);
    if (appended.kind == trust::AppendedSignature::Kind::Malformed) return noSignature(trust_status::kBadMessage);
    result = verifyAppended(file, appended, trust::loadTrustStore(settings::value(settings::Setting::TrustRoots)));
  }
  // Failed OpenSSL calls leave entries in this thread's error queue, where later OpenSSL users
  // could mistake them for their own.
  ERR_clear_error();
  return result;
}

}  // namespace platform
