// Where HTTPS finds its trusted roots. The TLS library the installer carries may have been
// built for another distribution's layout, so the system's bundle is looked up here rather
// than left to the library's built-in path. Any thread.
#pragma once

#include <string>

namespace platform {

// The WAYLOFT_TLS_CA_FILE setting when it is not empty; else the system's CA bundle (the
// first readable one of SSL_CERT_FILE and the places Debian/Ubuntu, Fedora/RHEL, openSUSE and
// Arch keep it); else empty. Empty means the TLS library's own roots: none on Linux, where
// every HTTPS request then fails its verification; the system's store on Windows.
std::string tlsRootsFile();

// False when HTTPS has nothing to verify a server against.
bool hasTlsRoots();

// The system's CA bundle as above, without the setting; empty when there is none (always on
// Windows, whose roots are a store rather than a file).
std::string systemTlsRootsFile();

}  // namespace platform
