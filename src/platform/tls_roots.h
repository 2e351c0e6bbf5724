// Where HTTPS finds its trusted roots. The TLS library the installer carries may have been
// built for another distribution's layout, so the system's bundle is looked up here rather
// than left to the library's built-in path. Any thread.
#pragma once

#include <string>

namespace platform {

// The WAYLOFT_TLS_CA_FILE setting when it is not empty; else the system's CA bundle (the
// first readable one of SSL_CERT_FILE and the places Debian/Ubuntu, Fedora/RHEL, openSUSE and
// Arch keep it); else empty: no roots, and every HTTPS request fails its verification.
std::string tlsRootsFile();

// The system's CA bundle as above, without the setting; empty when there is none.
std::string systemTlsRootsFile();

}  // namespace platform
