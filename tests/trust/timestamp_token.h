// Adds an RFC 3161 time-stamp token, made here by a test time-stamping authority, to a
// SignedData's signer as the standard unsigned attribute. Tests only.
#pragma once

#include <ctime>

#include "test_pki.h"

namespace trust_testing {

// Stamps the signature value of the first signer of `signedData` with the time `at`.
// The token carries the TSA's certificate and its issuer's.
bool addTimestamp(PKCS7* signedData, const Identity& tsa, const Identity& tsaIssuer, std::time_t at);

}  // namespace trust_testing
