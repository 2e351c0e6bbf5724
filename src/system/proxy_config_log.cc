/*
 * Writes a proxy query's outcome and the settings it found to the log, and returns a number for
 * the last one present.
 */
#include "system/proxy_config_log.h"

#include "log/log.h"
#include "net/url_for_log.h"

namespace FuntionImpl {

int logProxySettings(const platform::ProxySettingsQuery& query) {
  LOG(INFO) << " Get proxy: " << (query.succeeded ? 1 : 0) << ", " << query.lastError;
  int result = 0;
  const platform::ProxySettings& settings = query.settings;
  // Later items overwrite the result: a script and a bypass list without a proxy list give 3. The
  // items are examined even when the query failed.
  if (settings.autoConfigUrl) {
    result = 1;
    LOG(INFO) << " Proxy info1: " << net::urlForLog(*settings.autoConfigUrl);
  }
  if (settings.proxy) {
    result = 2;
    LOG(INFO) << " Proxy info2: " << *settings.proxy;
  }
  if (settings.proxyBypass) {
    result = 3;
    LOG(INFO) << " Proxy info3: " << *settings.proxyBypass;
  }
  return result;
}

int GetIEProxyConfig() { return logProxySettings(platform::currentUserProxySettings()); }

}  // namespace FuntionImpl
