// The traffic-channel label of the analytics (custom dimension cd3): through which
// channel the installer was obtained, from the configured site id and the extra download
// URL's markers. Pure; any thread.
#pragma once

#include <string>
#include <string_view>

namespace FuntionImpl {

// A site id without a label gives the id in decimal.
std::string channelName(int siteId, std::string_view extraDownloadUrl);

}  // namespace FuntionImpl
