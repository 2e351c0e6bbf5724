// The identities every signature test uses, made once per test program in one folder:
// a trusted CA with its leaves (code signing, server only, expired, revoked), a
// time-stamping authority (and one whose certificate has expired since), and an untrusted CA with a leaf. Tests only.
#pragma once

#include <filesystem>
#include <memory>

#include "support/temp_dir.h"
#include "test_pki.h"

namespace trust_testing {

inline constexpr long kExpiredLeafFromDays = -400;
inline constexpr long kExpiredLeafUntilDays = -30;

struct TestIdentities {
  testing_support::TempDir dir;
  std::unique_ptr<Identity> ca, leaf, serverLeaf, expiredLeaf, revokedLeaf, tsa, expiredTsa;
  std::unique_ptr<Identity> otherCa, otherLeaf;
  std::filesystem::path roots;            // the trusted CA
  std::filesystem::path rootsWithCrl;     // the same, with a CRL revoking revokedLeaf

  // The signer's certificate followed by its CA, as a signer ships it.
  std::filesystem::path chainOf(const Identity& signer, const Identity& issuer) const;
};

// Made on first use.
const TestIdentities& testIdentities();

}  // namespace trust_testing
