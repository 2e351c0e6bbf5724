// The certificates and revocation lists a signature is judged against, loaded from the
// trust-roots setting: a PEM file, a folder of PEM files, or (empty) the system's bundle.
// Revocation lists found there (PEM "X509 CRL" blocks) are checked; none: no revocation
// verdict. Any thread; each call builds its own store.
#pragma once

#include <string>

#include "platform/trust/openssl_handles.h"

namespace platform::trust {

struct TrustStore {
  X509StorePtr store;
  X509StackPtr certificates;  // every trusted certificate, to find a signer that ships none
  bool hasRevocationLists = false;
};

TrustStore loadTrustStore(const std::string& rootsSetting);

}  // namespace platform::trust
