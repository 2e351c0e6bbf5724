// Decodes the PKCS#7 SignedData of a signature and, for Authenticode, its
// SpcIndirectDataContent: the digest of the file the signer vouched for. Any thread.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/trust/openssl_handles.h"

namespace platform::trust {

// A SignedData with exactly one signer, or null.
Pkcs7Ptr decodeSignedData(std::span<const std::uint8_t> der);

struct IndirectData {
  const EVP_MD* digest = nullptr;          // null: an algorithm we do not accept
  std::vector<std::uint8_t> fileDigest;
  std::span<const std::uint8_t> signedBytes;  // what the signer's message digest covers
};

// The SpcIndirectDataContent of an Authenticode signature; false when the content is of
// another type or malformed. `out.signedBytes` points into `signedData`.
bool decodeIndirectData(const PKCS7& signedData, IndirectData& out);

}  // namespace platform::trust
