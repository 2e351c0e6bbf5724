// The PE side of the verifier on arbitrary bytes: headers and certificate table, the
// SignedData and its SpcIndirectDataContent, the file digest and the signer.
#include <cstddef>
#include <cstdint>

#include "fuzz_trust_store.h"
#include "platform/trust/content_digest.h"
#include "platform/trust/pe_image.h"
#include "platform/trust/signed_data.h"
#include "platform/trust/signer_verification.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::trust;
  const platform::MemoryByteSource file({data, size});
  const PeImage image = parsePeImage(file);
  if (image.kind != PeImage::Kind::Signed) return 0;
  Pkcs7Ptr signedData = decodeSignedData(image.signature);
  IndirectData indirect;
  if (!signedData || !decodeIndirectData(*signedData, indirect) || indirect.digest == nullptr) return 0;
  digestRanges(file, image.digestRanges, indirect.digest);
  verifySigner(
      signedData.get(), [&](const EVP_MD* md) { return digestBytes(indirect.signedBytes, md); }, emptyTrustStore());
  return 0;
}
