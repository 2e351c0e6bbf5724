// How a chosen request proxy is written into the log: the same on every system.
#include "platform/proxy_settings.h"

namespace platform {

std::string withoutCredentials(std::string_view url) {
  // A password may hold "/", "?" or "#" unescaped, so the authority's end cannot be trusted to
  // find it: everything up to the last "@" goes, even when that "@" was in a path.
  const auto schemeEnd = url.find("://");
  const std::size_t authorityStart = schemeEnd == std::string_view::npos ? 0 : schemeEnd + 3;
  const auto at = url.rfind('@');
  if (at == std::string_view::npos || at < authorityStart) return std::string(url);
  return std::string(url.substr(0, authorityStart)) + std::string(url.substr(at + 1));
}

std::string describeForLog(const RequestProxy& chosen) {
  switch (chosen.source) {
    case RequestProxy::Source::Environment:
      return "environment " + withoutCredentials(chosen.proxy);
    case RequestProxy::Source::Desktop:
      return "desktop " + withoutCredentials(chosen.proxy);
    case RequestProxy::Source::None:
      break;
  }
  return "direct";
}

}  // namespace platform
