// Signs a file for the installer's verifier in the module-signature layout: the file's data,
// a detached PKCS#7 SignedData that carries the signer's certificate and its chain (so that
// trusting the root is enough), the trailer and the marker. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/trust/openssl_handles.h"

namespace signtool {

// A detached SHA-256 signature of `data`; null on failure.
platform::trust::Pkcs7Ptr signDetached(const std::vector<std::uint8_t>& data, EVP_PKEY* key, X509* signer,
                                       STACK_OF(X509) * chain);

// The data of `path` without a signature it already carries in this layout; false when unreadable.
bool readUnsignedData(const std::string& path, std::vector<std::uint8_t>& data);

// Writes data, the DER of `signature` and the trailer to `path`, replacing it atomically.
bool writeSignedFile(const std::string& path, const std::vector<std::uint8_t>& data, PKCS7* signature);

}  // namespace signtool
