// Schannel verifies against the system's certificate store; a bundle file is used only when
// the setting names one (the stand-in services' test authority).
#include "platform/tls_roots.h"
#include "settings/settings.h"

namespace platform {

std::string systemTlsRootsFile() { return {}; }

std::string tlsRootsFile() { return settings::value(settings::Setting::TlsCaFile); }

bool hasTlsRoots() { return true; }

}  // namespace platform
