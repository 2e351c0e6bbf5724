/*
 * Fills an OpenSSL store from the system's default paths, a folder or a single file, then derives
 * from it the certificate list and the revocation flag. Those two are snapshots, so they must be
 * taken after loading. Read errors are dropped: the result may hold few anchors or none, and
 * callers get no error.
 */
#include "platform/trust/trust_store.h"

#include <openssl/err.h>

#include <filesystem>
#include <system_error>

namespace platform::trust {
namespace {

void loadPemFile(X509_STORE* store, const std::filesystem::path& file) {
  X509_LOOKUP* lookup = X509_STORE_add_lookup(store, X509_LOOKUP_file());
  // Certificates and revocation lists alike; a file that is not PEM adds nothing.
  if (lookup != nullptr) X509_load_cert_crl_file(lookup, file.c_str(), X509_FILETYPE_PEM);
}

void loadFolder(X509_STORE* store, const std::filesystem::path& folder) {
  std::error_code error;
  // Errors end the walk without throwing, and what was loaded before stays; subfolders are not
  // entered.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (it->is_regular_file(error)) loadPemFile(store, it->path());
  }
}

}  // namespace

TrustStore loadTrustStore(const std::string& rootsSetting) {
  TrustStore trust;
  trust.store.reset(X509_STORE_new());
  if (!trust.store) return trust;

  if (rootsSetting.empty()) {
    X509_STORE_set_default_paths(trust.store.get());
  } else {
    std::error_code error;
    if (std::filesystem::is_directory(rootsSetting, error)) {
      loadFolder(trust.store.get(), rootsSetting);
    } else {
      loadPemFile(trust.store.get(), rootsSetting);
    }
  }
  ERR_clear_error();  // a missing or partly unreadable bundle simply trusts less

  trust.certificates.reset(X509_STORE_get1_all_certs(trust.store.get()));
  STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(trust.store.get());
  for (int i = 0; i < sk_X509_OBJECT_num(objects); ++i) {
    // One list is enough to turn on revocation checking in chainHolds.
    if (X509_OBJECT_get_type(sk_X509_OBJECT_value(objects, i)) == X509_LU_CRL) trust.hasRevocationLists = true;
  }
  return trust;
}

}  // namespace platform::trust
