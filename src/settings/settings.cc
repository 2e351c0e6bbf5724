/*
 * Resolves each setting from the environment or from the default compiled into the program. One
 * constant table holds the identifier, variable name, default and purpose of the settings; info
 * finds a row by using the enumerator as an index, and value builds on info. A compile-time check
 * keeps the table in step with that indexing. The table is never written after compilation and
 * values are not cached, so no lock or start-up call is needed here.
 */
#include "settings/settings.h"

#include <array>
#include <cstdlib>

#include "settings_defaults.h"

namespace settings {
namespace {

// A row's position must equal its enumerator's value. A new setting therefore takes an enumerator
// in settings.h and a row at the same place here; the array's length follows from the rows.
constexpr std::array kSettings{
    SettingInfo{Setting::UpdateServer, "WAYLOFT_UPDATE_SERVER", WAYLOFT_DEFAULT_UPDATE_SERVER,
                "host (and optional :port) of the update server"},
    SettingInfo{Setting::ChinaUpdateServer, "WAYLOFT_CHINA_UPDATE_SERVER",
                WAYLOFT_DEFAULT_CHINA_UPDATE_SERVER, "host (and optional :port) of the China update server"},
    SettingInfo{Setting::ProductDownloadHost, "WAYLOFT_PRODUCT_DOWNLOAD_HOST",
                WAYLOFT_DEFAULT_PRODUCT_DOWNLOAD_HOST, "host of the product installer in the skin's configure.xml"},
    SettingInfo{Setting::WebSite, "WAYLOFT_WEB_SITE", WAYLOFT_DEFAULT_WEB_SITE,
                "maker's web site, which names the log server"},
    SettingInfo{Setting::LogServer, "WAYLOFT_LOG_SERVER", WAYLOFT_DEFAULT_LOG_SERVER,
                "default base URL of the log server"},
    SettingInfo{Setting::DataCollector, "WAYLOFT_DATA_COLLECTOR", WAYLOFT_DEFAULT_DATA_COLLECTOR,
                "base URL of the analytics data-report collector"},
    SettingInfo{Setting::TestDataCollector, "WAYLOFT_TEST_DATA_COLLECTOR", WAYLOFT_DEFAULT_TEST_DATA_COLLECTOR,
                "base URL of the data-report collector used when a file \"test\" is in the working folder"},
    SettingInfo{Setting::AlertCollector, "WAYLOFT_ALERT_COLLECTOR", WAYLOFT_DEFAULT_ALERT_COLLECTOR,
                "base URL of the alert collector"},
    SettingInfo{Setting::FeedbackService, "WAYLOFT_FEEDBACK_SERVICE", WAYLOFT_DEFAULT_FEEDBACK_SERVICE,
                "base URL of the feedback service"},
    SettingInfo{Setting::GeolocationService, "WAYLOFT_GEOLOCATION_SERVICE",
                WAYLOFT_DEFAULT_GEOLOCATION_SERVICE, "base URL of the geolocation service"},
    SettingInfo{Setting::GaCollectUrl, "WAYLOFT_GA_COLLECT_URL", WAYLOFT_DEFAULT_GA_COLLECT_URL,
                "Universal Analytics collect endpoint"},
    SettingInfo{Setting::Ga4CollectUrl, "WAYLOFT_GA4_COLLECT_URL", WAYLOFT_DEFAULT_GA4_COLLECT_URL,
                "GA4 collect endpoint"},
    SettingInfo{Setting::GaTrackingId, "WAYLOFT_GA_TRACKING_ID", WAYLOFT_DEFAULT_GA_TRACKING_ID,
                "Universal Analytics tracking id"},
    SettingInfo{Setting::Ga4MeasurementId, "WAYLOFT_GA4_MEASUREMENT_ID", WAYLOFT_DEFAULT_GA4_MEASUREMENT_ID,
                "GA4 measurement id"},
    SettingInfo{Setting::TlsCaFile, "WAYLOFT_TLS_CA_FILE", WAYLOFT_DEFAULT_TLS_CA_FILE,
                "PEM file of the roots trusted for HTTPS; empty: the system's"},
    SettingInfo{Setting::TrustRoots, "WAYLOFT_TRUST_ROOTS", WAYLOFT_DEFAULT_TRUST_ROOTS,
                "PEM file of the roots trusted for code signatures; empty: the system's"},
    SettingInfo{Setting::RegistryDir, "WAYLOFT_REGISTRY_DIR", WAYLOFT_DEFAULT_REGISTRY_DIR,
                "folder of the registry hives; empty: $XDG_STATE_HOME/corvane/registry"},
    SettingInfo{Setting::UiBackend, "WAYLOFT_UI_BACKEND", WAYLOFT_DEFAULT_UI_BACKEND,
                "window backend: gtk, headless, or auto (GTK when a display answers)"},
    SettingInfo{Setting::OtherProductLanguageKey, "WAYLOFT_OTHER_PRODUCT_LANGUAGE_KEY",
                WAYLOFT_DEFAULT_OTHER_PRODUCT_LANGUAGE_KEY,
                "per-user registry key whose kCurrentLanguage build 104 sets"},
    SettingInfo{Setting::ProgramFilesDir, "WAYLOFT_PROGRAM_FILES_DIR", WAYLOFT_DEFAULT_PROGRAM_FILES_DIR,
                "folder programs are installed under; empty: /opt when writable, else ~/.local/opt"},
};

// Compares each row's id with its index while compiling. If the rows of WebSite (3) and LogServer
// (4) were swapped, the check would fail at i = 3 and stop the build.
constexpr bool listedInOrder() {
  for (std::size_t i = 0; i < kSettings.size(); ++i) {
    if (static_cast<std::size_t>(kSettings[i].id) != i) return false;
  }
  return true;
}
static_assert(listedInOrder(), "kSettings must list every Setting in declaration order");

}  // namespace

// There is no range check, so setting must be a declared enumerator. The reference points into
// static storage and stays valid while the program runs.
const SettingInfo& info(Setting setting) { return kSettings[static_cast<std::size_t>(setting)]; }

std::span<const SettingInfo> all() { return kSettings; }

// The macro is used as a condition, so it must expand to a value and not merely be defined.
const char* updateQueryScheme() { return WAYLOFT_PLAIN_HTTP_UPDATE_QUERY ? "http://" : "https://"; }

// An empty result is a valid answer whose meaning is left to the caller: programFilesFolder, for
// one, then asks Windows for the folder.
std::string value(Setting setting) {
  const SettingInfo& entry = info(setting);
  // A string_view does not promise a terminating zero, so a temporary string supplies one for
  // getenv. Only a null result selects the default.
  if (const char* fromEnvironment = std::getenv(std::string(entry.name).c_str())) return fromEnvironment;
  return std::string(entry.builtInDefault);
}

}  // namespace settings
