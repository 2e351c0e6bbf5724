// Logs the current user's proxy settings during an install run (nothing applies them).
// Called on the install thread.
#pragma once

#include "platform/proxy_settings.h"

namespace FuntionImpl {

// 0 when no item is set, else the number of the last item present: 1 the configuration
// script, 2 the proxy list, 3 the bypass list.
int GetIEProxyConfig();

int logProxySettings(const platform::ProxySettingsQuery& query);

}  // namespace FuntionImpl
