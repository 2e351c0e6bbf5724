/*
 * Builds a single store holding no certificates on the first call and returns that same object on
 * each later one.
 */
#include "fuzz_trust_store.h"

const platform::trust::TrustStore& emptyTrustStore() {
  static const platform::trust::TrustStore store = [] {
    platform::trust::TrustStore empty;
    empty.store.reset(X509_STORE_new());
    empty.certificates.reset(sk_X509_new_null());
    return empty;
  }();
  return store;
}
