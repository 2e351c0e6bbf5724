// The appended-signature side of the verifier on arbitrary bytes: the trailer, the
// SignedData and the signer over the data before it.
#include <cstddef>
#include <cstdint>

#include "fuzz_trust_store.h"
#include "platform/trust/appended_signature.h"
#include "platform/trust/content_digest.h"
#include "platform/trust/signed_data.h"
#include "platform/trust/signer_verification.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::trust;
  const platform::MemoryByteSource file({data, size});
  const AppendedSignature appended = parseAppendedSignature(file);
  if (appended.kind != AppendedSignature::Kind::Signed) return 0;
  Pkcs7Ptr signedData = decodeSignedData(appended.signature);
  if (!signedData) return 0;
  const ByteRange signedRange{0, appended.dataLength};
  verifySigner(
      signedData.get(), [&](const EVP_MD* md) { return digestRanges(file, {&signedRange, 1}, md); },
      emptyTrustStore());
  return 0;
}
