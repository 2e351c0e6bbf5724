// The services' names, as catalogs and the control endpoint spell them. Portable: the
// Windows suites name services to the host's stage through them.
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

}  // namespace stage
