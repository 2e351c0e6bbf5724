// Judges the signer's certificate: its chain to the trust roots (at the signing time a
// timestamp proved, else now), revocation of the end certificate when revocation lists are
// at hand, and that the certificate may sign code. Any thread.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>

#include "platform/trust/trust_store.h"

namespace platform::trust {

// A trust_status value: kSuccess, kSubjectNotTrusted, kExplicitDistrust, kExpired, kRevoked
// or kWrongUsage.
std::uint32_t checkSignerChain(X509* signer, STACK_OF(X509) * untrusted, const TrustStore& trust,
                               std::optional<std::time_t> signingTime);

// Builds the signer's chain with the given purpose and time; true when it holds.
bool chainHolds(X509* certificate, STACK_OF(X509) * untrusted, const TrustStore& trust, int purpose,
                std::optional<std::time_t> at, int* error = nullptr);

}  // namespace platform::trust
