#include "platform/tls_roots.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "settings/settings.h"

namespace platform {
namespace {

constexpr const char* kBundles[] = {
    "/etc/ssl/certs/ca-certificates.crt",                 // Debian, Ubuntu, Arch (link), Gentoo
    "/etc/pki/tls/certs/ca-bundle.crt",                   // Fedora, RHEL
    "/etc/pki/ca-trust/extracted/pem/tls-ca-bundle.pem",  // Fedora, RHEL (the extracted file)
    "/etc/ssl/ca-bundle.pem",                             // openSUSE
    "/var/lib/ca-certificates/ca-bundle.pem",             // openSUSE (the generated file)
    "/etc/ca-certificates/extracted/tls-ca-bundle.pem",   // Arch
    "/etc/ssl/cert.pem",                                  // Alpine, and a link on several others
};

bool isReadableFile(const char* path) {
  struct stat info {};
  return path != nullptr && *path != '\0' && stat(path, &info) == 0 && S_ISREG(info.st_mode) &&
         info.st_size > 0 && access(path, R_OK) == 0;
}

}  // namespace

std::string systemTlsRootsFile() {
  if (const char* chosen = std::getenv("SSL_CERT_FILE"); isReadableFile(chosen)) return chosen;
  for (const char* path : kBundles) {
    if (isReadableFile(path)) return path;
  }
  return {};
}

std::string tlsRootsFile() {
  std::string setting = settings::value(settings::Setting::TlsCaFile);
  if (!setting.empty()) return setting;
  return systemTlsRootsFile();
}

bool hasTlsRoots() { return !tlsRootsFile().empty(); }

}  // namespace platform
