// wayloft-sign: signs the project's own ELF files (the demo product and its setup program)
// for the installer's verifier, and checks a signed file the way the installer does.
// PE files are signed with osslsigncode instead.
#include <openssl/pem.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "appended_signer.h"
#include "platform/file_trust.h"
#include "platform/trust_status_text.h"
#include "platform/binary/byte_source.h"
#include "platform/binary/file_byte_source.h"
#include "platform/trust/pe_image.h"

namespace {

using namespace platform::trust;

int usage() {
  std::fprintf(stderr,
               "usage: wayloft-sign sign --key KEY.pem --cert CERT.pem [--chain CHAIN.pem] FILE\n"
               "       wayloft-sign verify FILE   (trust roots: WAYLOFT_TRUST_ROOTS)\n");
  return 2;
}

// A file that cannot be opened counts as not PE, so sign() goes on and reports it as unreadable at
// the later read.
bool isPe(const std::string& path) {
  const platform::FileByteSource file(path);
  return file.isOpen() && parsePeImage(file).kind != PeImage::Kind::NotPe;
}

// The PEM_read_bio functions share one signature, so the reader is a template argument and one
// body serves both keys and certificates. The null callback leaves OpenSSL's default in place,
// which asks for a passphrase on the terminal if the key is encrypted. The caller owns the result;
// null means the file could not be opened or parsed.
template <typename T, T* (*Read)(BIO*, T**, pem_password_cb*, void*)>
T* readPem(const std::string& path) {
  BioPtr bio(BIO_new_file(path.c_str(), "r"));
  return bio ? Read(bio.get(), nullptr, nullptr, nullptr) : nullptr;
}

// Every certificate of a PEM file; an empty path gives an empty chain.
X509StackPtr readChain(const std::string& path) {
  X509StackPtr chain(sk_X509_new_null());
  // An empty but non-null stack lets sign() tell "no chain given" from "chain file unreadable",
  // which returns null.
  if (path.empty() || !chain) return chain;
  BioPtr bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    // The push stores the pointer without adding a reference, so the certificate now belongs to
    // the stack and must not be freed here.
    sk_X509_push(chain.get(), certificate);
  }
  return chain;
}

int sign(const std::vector<std::string>& args) {
  std::string keyPath, certPath, chainPath, file;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // A flag given last has no value, so it fails its own test, reaches the file name test, is
    // refused there for its leading "--", and ends in usage(). A second file name ends there too,
    // since `file` is already set.
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--key" && hasValue) keyPath = args[++i];
    else if (args[i] == "--cert" && hasValue) certPath = args[++i];
    else if (args[i] == "--chain" && hasValue) chainPath = args[++i];
    else if (file.empty() && args[i].rfind("--", 0) != 0) file = args[i];
    else return usage();
  }
  if (keyPath.empty() || certPath.empty() || file.empty()) return usage();
  // Tested before any key is loaded, so a PE file is turned away without a passphrase prompt.
  if (isPe(file)) {
    std::fprintf(stderr, "wayloft-sign: %s is a PE file; sign it with osslsigncode\n", file.c_str());
    return 1;
  }
  OpenSslPtr<EVP_PKEY, EVP_PKEY_free> key(readPem<EVP_PKEY, PEM_read_bio_PrivateKey>(keyPath));
  X509Ptr certificate(readPem<X509, PEM_read_bio_X509>(certPath));
  X509StackPtr chain = readChain(chainPath);
  if (!key || !certificate || !chain) {
    std::fprintf(stderr, "wayloft-sign: cannot read the key, the certificate or the chain\n");
    return 1;
  }
  std::vector<std::uint8_t> data;
  if (!signtool::readUnsignedData(file, data)) {
    std::fprintf(stderr, "wayloft-sign: cannot read %s\n", file.c_str());
    return 1;
  }
  Pkcs7Ptr signature = signtool::signDetached(data, key.get(), certificate.get(), chain.get());
  // Takes the same `data` that was just signed; reading the file again here could pair the
  // signature with other bytes.
  if (!signature || !signtool::writeSignedFile(file, data, signature.get())) {
    std::fprintf(stderr, "wayloft-sign: signing %s failed\n", file.c_str());
    return 1;
  }
  return 0;
}

// The exit code is 0 only for a verified file and 1 for any other status, which keeps it apart
// from the 2 of usage().
int verify(const std::string& file) {
  const platform::FileTrust trust = platform::verifyFileTrust(file);
  // The notation of the installer's log: " Signature status: 0x800B0100 TRUST_E_NOSIGNATURE".
  const std::string status = trust.status == platform::trust_status::kSuccess
                                  ? platform::trustStatusHex(trust.status) + " verified"
                                  : platform::trustStatusText(trust.status);
  std::printf("%s: %s\n", file.c_str(), status.c_str());
  return trust.status == platform::trust_status::kSuccess ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // Needs at least one argument after the command; sign() checks the rest itself, while verify
  // takes exactly one file.
  if (args.size() >= 2 && args[0] == "sign") return sign({args.begin() + 1, args.end()});
  if (args.size() == 2 && args[0] == "verify") return verify(args[1]);
  return usage();
}
