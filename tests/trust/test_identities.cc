/*
 * Builds one shared set of keys, certificates and trust bundles inside the initialiser of a
 * function-local static, so later calls get the same files without generating keys again. An
 * issuer has to be made before its leaves, because their specs hold a pointer to it.
 */
#include "test_identities.h"

namespace trust_testing {

std::filesystem::path TestIdentities::chainOf(const Identity& signer, const Identity& issuer) const {
  // For "Code Signer.pem" the stem is "Code Signer", which gives "Code Signer.chain.pem"; a
  // repeated call rewrites that file.
  const std::filesystem::path file = dir / (signer.certificatePem.stem().string() + ".chain.pem");
  writeCertificates(file, {&signer, &issuer});
  return file;
}

const TestIdentities& testIdentities() {
  static const std::unique_ptr<TestIdentities> made = [] {
    auto ids = std::make_unique<TestIdentities>();
    const std::filesystem::path& dir = ids->dir.path();
    ids->ca = makeIdentity(dir, {"Test Root CA", Usage::CertificateAuthority, nullptr, -2000, 3650});
    ids->leaf = makeIdentity(dir, {"Code Signer", Usage::CodeSigning, ids->ca.get()});
    ids->serverLeaf = makeIdentity(dir, {"Web Server", Usage::ServerAuth, ids->ca.get()});
    ids->expiredLeaf = makeIdentity(
        dir, {"Expired Signer", Usage::CodeSigning, ids->ca.get(), kExpiredLeafFromDays, kExpiredLeafUntilDays});
    ids->revokedLeaf = makeIdentity(dir, {"Revoked Signer", Usage::CodeSigning, ids->ca.get()});
    ids->tsa = makeIdentity(dir, {"Time Stamper", Usage::TimeStamping, ids->ca.get(), -1000, 1000});
    // Valid from day -1000 to day -20, so on day -100 both this and the expired leaf (-400 to -30)
    // were still valid.
    ids->expiredTsa = makeIdentity(dir, {"Retired Time Stamper", Usage::TimeStamping, ids->ca.get(), -1000, -20});
    ids->otherCa = makeIdentity(dir, {"Other Root CA", Usage::CertificateAuthority, nullptr, -2000, 3650});
    ids->otherLeaf = makeIdentity(dir, {"Other Signer", Usage::CodeSigning, ids->otherCa.get()});
    ids->roots = dir / "roots.pem";
    writeCertificates(ids->roots, {ids->ca.get()});
    ids->rootsWithCrl = dir / "roots_with_crl.pem";
    writeCertificates(ids->rootsWithCrl, {ids->ca.get()});
    // Has to come after writeCertificates, which truncates the file.
    appendRevocationList(ids->rootsWithCrl, *ids->ca, *ids->revokedLeaf);
    return ids;
  }();
  return *made;
}

}  // namespace trust_testing
