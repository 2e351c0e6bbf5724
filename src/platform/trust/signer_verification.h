// Checks the one signer of a SignedData over the content it signed: the signature itself,
// then the signer's certificate under the trust policy (signer_chain.h), at the time a
// countersignature proves when there is one. Any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/trust/trust_store.h"

namespace platform::trust {

// Digest of the signed content with the signer's algorithm; empty when it cannot be read.
using ContentDigester = std::function<std::vector<std::uint8_t>(const EVP_MD*)>;

// A trust_status value. The signer's certificate is looked for in the signature, then among
// the trusted certificates (a signature made without certificates names its signer only).
std::uint32_t verifySigner(PKCS7* signedData, const ContentDigester& digestContent, const TrustStore& trust);

}  // namespace platform::trust
