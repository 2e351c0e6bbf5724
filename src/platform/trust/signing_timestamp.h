// The signing time a countersignature proves: an RFC 3161 time-stamp token (as Authenticode
// carries it, or as the standard signer attribute) or the legacy PKCS#9 countersignature.
// Only a countersignature over this signer's signature whose signer chains to the trust
// roots as a time-stamping authority, at the time it stamped, counts. Any thread.
#pragma once

#include <ctime>
#include <optional>

#include "platform/trust/trust_store.h"

namespace platform::trust {

std::optional<std::time_t> provenSigningTime(PKCS7* signedData, PKCS7_SIGNER_INFO* signer, const TrustStore& trust);

}  // namespace platform::trust
