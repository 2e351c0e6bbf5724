#include "stage/stage_options.h"

namespace stage {
namespace {

constexpr std::array<std::string_view, kAllServices.size()> kServiceNames{
    "update-server", "download-host",    "ga-collect", "ga4-collect", "alert-collector",
    "data-collector", "feedback-service", "log-server", "geolocation",
};

}  // namespace

std::string_view serviceName(Service service) { return kServiceNames[static_cast<std::size_t>(service)]; }

std::optional<Service> serviceFromName(std::string_view name) {
  for (Service service : kAllServices) {
    if (serviceName(service) == name) return service;
  }
  return std::nullopt;
}

TlsFiles defaultTlsFiles() {
  const std::filesystem::path folder = WAYLOFT_STAGE_TLS_DIR;
  return {folder / "ca.pem", folder / "server.pem", folder / "server.key"};
}

std::vector<ListenerOptions> defaultListeners() {
  const auto listener = [](std::string name, bool tls, std::vector<Service> services) {
    ListenerOptions options;
    options.name = std::move(name);
    options.tls = tls;
    options.services = std::move(services);
    return options;
  };
  return {listener("http", false, {}), listener("https", true, {}),
          listener("collector", true, {Service::DataCollector})};
}

}  // namespace stage
