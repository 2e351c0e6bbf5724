/*
 * Reads a file's payload, signs it with OpenSSL and writes payload, signature and trailer back as
 * one file. The bytes from readUnsignedData must go unchanged to both signDetached and
 * writeSignedFile, because the signature covers exactly those bytes. The output is built in a
 * sibling file and renamed over the target, so a failed write leaves the target as it was.
 */
#include "appended_signer.h"

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/trust/appended_signature.h"
#include "platform/binary/file_byte_source.h"

namespace signtool {

using namespace platform::trust;

Pkcs7Ptr signDetached(const std::vector<std::uint8_t>& data, EVP_PKEY* key, X509* signer, STACK_OF(X509) * chain) {
  if (data.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;  // a memory BIO's limit
  BioPtr input(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
  if (!input) return nullptr;
  constexpr int kFlags = PKCS7_DETACHED | PKCS7_BINARY | PKCS7_NOSMIMECAP | PKCS7_PARTIAL;
  // PKCS7_PARTIAL makes this call return an unfinished structure without a signer. That lets the
  // next call add the signer with an explicit SHA-256 digest; PKCS7_final then hashes the input
  // and signs.
  Pkcs7Ptr signature(PKCS7_sign(nullptr, nullptr, chain, nullptr, kFlags));
  if (!signature || PKCS7_sign_add_signer(signature.get(), signer, key, EVP_sha256(), kFlags) == nullptr ||
      PKCS7_final(signature.get(), input.get(), kFlags) != 1) {
    return nullptr;
  }
  return signature;
}

bool readUnsignedData(const std::string& path, std::vector<std::uint8_t>& data) {
  const platform::FileByteSource file(path);
  if (!file.isOpen()) return false;
  const AppendedSignature existing = parseAppendedSignature(file);
  // A file already signed yields only its data, so signing again replaces the old signature
  // instead of stacking a second one.
  const std::uint64_t length = existing.kind == AppendedSignature::Kind::Signed ? existing.dataLength : file.size();
  return file.readVector(0, length, data);
}

bool writeSignedFile(const std::string& path, const std::vector<std::uint8_t>& data, PKCS7* signature) {
  unsigned char* der = nullptr;
  // With a null output pointer OpenSSL allocates the buffer itself, hence the OPENSSL_free below.
  const int derLength = i2d_PKCS7(signature, &der);
  if (derLength <= 0) return false;
  const std::vector<std::uint8_t> trailer = moduleSignatureTrailer(static_cast<std::uint32_t>(derLength));

  const std::string temporary = path + ".signing";
  bool written = false;
  {
    // The inner scope closes the stream before the file is renamed or removed.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.write(reinterpret_cast<const char*>(der), derLength);
    out.write(reinterpret_cast<const char*>(trailer.data()), static_cast<std::streamsize>(trailer.size()));
    out.flush();
    written = static_cast<bool>(out);
  }
  OPENSSL_free(der);
  std::error_code error;
  if (written) {
    // Keep the file's mode (an executable stays executable).
    const auto permissions = std::filesystem::status(path, error).permissions();
    if (!error) std::filesystem::permissions(temporary, permissions, error);
    std::filesystem::rename(temporary, path, error);
    if (!error) return true;
  }
  std::filesystem::remove(temporary, error);
  return false;
}

}  // namespace signtool
