/*
 * Reads the GNOME proxy settings and gives them in two forms: the one proxy to use for a URL, and
 * the desktop's whole configuration with script, detection, proxies per scheme and bypass list.
 * Both take the mode from the parent schema and the hosts and ports from a child schema per
 * scheme. The reads go through SchemaSettings, where a missing schema, a missing key or a key of
 * another type yields an empty text, zero or an empty list, so callers test values instead of
 * handling errors.
 */
#include <memory>

#include "platform/linux/proxy_sources.h"

namespace platform::linux_os {
namespace {

constexpr const char* kProxySchema = "org.gnome.system.proxy";

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Settings = std::unique_ptr<GSettings, GObjectUnref>;

struct SchemaUnref {
  void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;

struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// The settings of one schema with a fixed path, or null when the source lacks it.
class SchemaSettings {
 public:
  SchemaSettings(GSettingsSchemaSource* schemas, GSettingsBackend* backend, const std::string& id)
      : schema_(g_settings_schema_source_lookup(schemas, id.c_str(), TRUE)) {
    // A schema without a path of its own is relocatable, and GSettings ends the program when asked
    // to open one with a null path; such a schema counts as missing.
    if (schema_ && g_settings_schema_get_path(schema_.get()) != nullptr) {
      settings_.reset(g_settings_new_full(schema_.get(), backend, nullptr));
    }
  }

  bool exists() const { return settings_ != nullptr; }

  // The key's value when the schema has the key with that type; absent otherwise, so a
  // schema of another version never trips GSettings' type checks.
  Variant value(const char* key, const GVariantType* type) const {
    if (!settings_ || !g_settings_schema_has_key(schema_.get(), key)) return nullptr;
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(schema_.get(), key);
    const bool typed = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), type);
    g_settings_schema_key_unref(schemaKey);
    return typed ? Variant(g_settings_get_value(settings_.get(), key)) : nullptr;
  }

  std::string text(const char* key) const {
    const Variant found = value(key, G_VARIANT_TYPE_STRING);
    // The characters belong to the variant, so they are copied into the returned string before it
    // is released.
    return found ? g_variant_get_string(found.get(), nullptr) : "";
  }

  int number(const char* key) const {
    const Variant found = value(key, G_VARIANT_TYPE_INT32);
    return found ? g_variant_get_int32(found.get()) : 0;
  }

  std::string joinedTexts(const char* key, char separator) const {
    const Variant found = value(key, G_VARIANT_TYPE_STRING_ARRAY);
    std::string joined;
    if (!found) return joined;
    gsize count = 0;
    const gchar** items = g_variant_get_strv(found.get(), &count);
    for (gsize i = 0; i < count; ++i) {
      if (!joined.empty()) joined += separator;
      joined += items[i];
    }
    // Only the array was allocated for the caller; the strings in it still belong to the variant.
    g_free(items);
    return joined;
  }

 private:
  Schema schema_;
  Settings settings_;
};

// An http host "proxy" with port 8080 and a socks host "gate" with port 0 give
// "http=proxy:8080;socks=gate". Schemes without a host are left out, and absent means none had
// one.
std::optional<std::string> manualProxies(GSettingsSchemaSource* schemas, GSettingsBackend* backend) {
  std::string proxies;
  for (const char* scheme : {"http", "https", "ftp", "socks"}) {
    const SchemaSettings settings(schemas, backend, std::string(kProxySchema) + "." + scheme);
    const std::string host = settings.text("host");
    if (host.empty()) continue;
    if (!proxies.empty()) proxies += ';';
    proxies += std::string(scheme) + "=" + host;
    if (const int port = settings.number("port"); port > 0) proxies += ":" + std::to_string(port);
  }
  if (proxies.empty()) return std::nullopt;
  return proxies;
}

}  // namespace

std::optional<RequestProxy> desktopRequestProxy(const std::string& url, GSettingsSchemaSource* schemas,
                                                GSettingsBackend* backend) {
  if (schemas == nullptr) return std::nullopt;
  const SchemaSettings proxy(schemas, backend, kProxySchema);
  // An automatic mode needs a script engine this program does not have: direct, as before.
  if (!proxy.exists() || proxy.text("mode") != "manual") return std::nullopt;
  const bool secure = url.rfind("https://", 0) == 0;
  const std::pair<const char*, const char*> choices[] = {{secure ? "https" : "http", "http://"},
                                                         {"socks", "socks5h://"}};
  for (const auto& [scheme, prefix] : choices) {
    const SchemaSettings settings(schemas, backend, std::string(kProxySchema) + "." + scheme);
    const std::string host = settings.text("host");
    if (host.empty()) continue;
    RequestProxy chosen;
    chosen.source = RequestProxy::Source::Desktop;
    chosen.proxy = prefix + host;
    if (const int port = settings.number("port"); port > 0) chosen.proxy += ":" + std::to_string(port);
    chosen.bypass = proxy.joinedTexts("ignore-hosts", ',');
    return chosen;
  }
  return std::nullopt;
}

std::optional<ProxySettings> desktopProxySettings(GSettingsSchemaSource* schemas, GSettingsBackend* backend) {
  if (schemas == nullptr) return std::nullopt;
  const SchemaSettings proxy(schemas, backend, kProxySchema);
  if (!proxy.exists()) return std::nullopt;
  const std::string mode = proxy.text("mode");
  ProxySettings settings;
  if (mode == "auto") {
    const std::string script = proxy.text("autoconfig-url");
    // An automatic mode without a script means discovering one on the network.
    if (script.empty()) {
      settings.autoDetect = true;
    } else {
      settings.autoConfigUrl = withoutCredentials(script);
    }
  } else if (mode == "manual") {
    // With no host set the proxy stays absent, yet the settings are still returned, unlike in
    // desktopRequestProxy.
    settings.proxy = manualProxies(schemas, backend);
  } else {
    // Mode "none", an unknown mode and an unreadable one (empty text) all end here, so their
    // bypass list is not reported either.
    return std::nullopt;
  }
  if (std::string bypass = proxy.joinedTexts("ignore-hosts", ';'); !bypass.empty()) settings.proxyBypass = bypass;
  return settings;
}

}  // namespace platform::linux_os
