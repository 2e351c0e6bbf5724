// The two places a Linux user's proxy settings come from: the proxy environment variables
// and the desktop's network settings (GSettings schema org.gnome.system.proxy). Reads the
// environment or the given settings only; any thread.
#pragma once

#include <gio/gio.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/proxy_settings.h"

namespace platform::linux_os {

// From http_proxy, https_proxy, ftp_proxy, all_proxy and no_proxy (lower case first, then
// upper case); absent when none of the proxies is set.
std::optional<ProxySettings> environmentProxySettings();

// From the desktop's settings in `schemas`, read through `backend` (null: the user's
// default). Absent when `schemas` is null or lacks the proxy schema, or the mode is "none".
std::optional<ProxySettings> desktopProxySettings(GSettingsSchemaSource* schemas, GSettingsBackend* backend);

// The request proxy of `url` from the variables, or from the desktop's manual mode read
// through `backend` (null: the user's default). Absent when that source names none.
std::optional<RequestProxy> environmentRequestProxy(const std::string& url);
std::optional<RequestProxy> desktopRequestProxy(const std::string& url, GSettingsSchemaSource* schemas,
                                                GSettingsBackend* backend);

using platform::withoutCredentials;

}  // namespace platform::linux_os
