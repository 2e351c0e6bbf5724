/*
 * Walks a fixed table that pairs each installer setting with the service that stands behind it,
 * asks the running state for that service's URL, and shapes the URL as the setting expects. A
 * service with no URL gives no line. A last line names the CA file when some listener uses TLS.
 */
#include "stage/environment.h"

#include <algorithm>
#include <array>

#include "settings/settings.h"

namespace stage {
namespace {

enum class Form { HostAndPort, BaseUrl };

struct SettingSource {
  settings::Setting setting;
  Service service;
  bool preferTls;  // the scheme the installer uses for it by default
  Form form;
  const char* path;  // appended to the base URL
};

// Lines come out in the order of these rows. Several settings may share a service, as WebSite and
// LogServer do. The array's size is deduced from the rows, so adding one needs no count changed.
constexpr std::array kSources{
    SettingSource{settings::Setting::UpdateServer, Service::UpdateServer, true, Form::HostAndPort, ""},
    SettingSource{settings::Setting::ChinaUpdateServer, Service::UpdateServer, true, Form::HostAndPort, ""},
    SettingSource{settings::Setting::ProductDownloadHost, Service::DownloadHost, true, Form::HostAndPort, ""},
    SettingSource{settings::Setting::WebSite, Service::LogServer, true, Form::BaseUrl, ""},
    SettingSource{settings::Setting::LogServer, Service::LogServer, true, Form::BaseUrl, ""},
    SettingSource{settings::Setting::DataCollector, Service::DataCollector, true, Form::BaseUrl, ""},
    SettingSource{settings::Setting::TestDataCollector, Service::DataCollector, true, Form::BaseUrl, ""},
    SettingSource{settings::Setting::AlertCollector, Service::AlertCollector, true, Form::BaseUrl, ""},
    SettingSource{settings::Setting::FeedbackService, Service::FeedbackService, true, Form::BaseUrl, ""},
    SettingSource{settings::Setting::GeolocationService, Service::Geolocation, false, Form::BaseUrl, ""},
    SettingSource{settings::Setting::GaCollectUrl, Service::GaCollect, false, Form::BaseUrl, "/collect"},
    SettingSource{settings::Setting::Ga4CollectUrl, Service::Ga4Collect, true, Form::BaseUrl, "/g/collect"},
};

}  // namespace

std::vector<EnvironmentLine> environmentLines(const StageState& state) {
  std::vector<EnvironmentLine> lines;
  for (const SettingSource& source : kSources) {
    std::string url = state.serviceBaseUrl(source.service, source.preferTls);
    // Skipped rather than written with an empty value, so the output doesn't mention that setting.
    if (url.empty()) continue;
    if (source.form == Form::HostAndPort) url = url.substr(url.find("://") + 3);
    lines.push_back({std::string(settings::info(source.setting).name), url + source.path});
  }
  const bool anyTls = std::any_of(state.listeners.begin(), state.listeners.end(),
                                  [](const ListenerInfo& listener) { return listener.options.tls; });
  if (anyTls) {
    lines.push_back({std::string(settings::info(settings::Setting::TlsCaFile).name),
                     std::filesystem::absolute(state.options.tls.caFile).string()});
  }
  return lines;
}

// Values are written without quoting or escaping.
std::string environmentText(const std::vector<EnvironmentLine>& lines) {
  std::string text;
  for (const auto& line : lines) text += line.name + "=" + line.value + "\n";
  return text;
}

}  // namespace stage
