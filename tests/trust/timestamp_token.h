// Adds a countersignature made here by a test time-stamping authority to a SignedData's
// signer: an RFC 3161 token as the standard unsigned attribute, or the legacy PKCS#9 form.
// Tests only.
#pragma once

#include <ctime>

#include "test_pki.h"

namespace trust_testing {

// Stamps the signature value of the first signer of `signedData` with the time `at`.
// The token carries the TSA's certificate and its issuer's.
bool addTimestamp(PKCS7* signedData, const Identity& tsa, const Identity& tsaIssuer, std::time_t at);

// The legacy form: a PKCS#9 countersignature by `tsa` with the signing time `at`; the TSA's
// certificate is added to the SignedData.
bool addLegacyCountersignature(PKCS7* signedData, const Identity& tsa, std::time_t at);

}  // namespace trust_testing
