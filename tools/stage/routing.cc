#include "stage/routing.h"

#include <array>
#include <string_view>

namespace stage {
namespace {

struct ServicePath {
  Service service;
  std::string_view path;
  bool takesPost;  // collectors take hits as POST (and GET); the rest are GET only
};

// Universal Analytics comes before the data collector: both use /collect, and a listener
// or host name of its own tells the data collector apart.
constexpr std::array kServicePaths{
    ServicePath{Service::UpdateServer, "/queryDownloader", false},
    ServicePath{Service::UpdateServer, "/download/checkCross", false},
    ServicePath{Service::GaCollect, "/collect", true},
    ServicePath{Service::Ga4Collect, "/g/collect", true},
    ServicePath{Service::AlertCollector, "/api/exception/send", true},
    ServicePath{Service::DataCollector, "/collect", true},
    ServicePath{Service::DataCollector, "/collector", true},
    ServicePath{Service::FeedbackService, "/api/v1/ticket/feedback", true},
    ServicePath{Service::LogServer, "/downloads/service/softwarelog.txt", false},
    ServicePath{Service::LogServer, "/QueryUser", false},
    ServicePath{Service::LogServer, "/QueryTools", false},
    ServicePath{Service::LogServer, "/QueryDownloader", false},
    ServicePath{Service::LogServer, "/ReportLog", false},
    ServicePath{Service::Geolocation, "/csv", false},
};

bool isRead(const std::string& method) { return method == "GET" || method == "HEAD"; }

}  // namespace

std::string requestHost(const httplib::Request& request) {
  std::string host = request.get_header_value("Host");
  if (host.starts_with("[")) return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

std::string requestBase(const ListenerInfo& listener, const httplib::Request& request) {
  std::string host = request.get_header_value("Host");
  if (host.empty()) host = listener.hostForUrls() + ":" + std::to_string(listener.port);
  return listener.scheme() + "://" + host;
}

Route routeRequest(const StageState& state, const ListenerInfo& listener, const httplib::Request& request) {
  const std::string host = requestHost(request);
  const auto available = [&](Service service, bool needsNamedHost) {
    if (!state.serves(listener, service) || !state.answersHost(service, host)) return false;
    return !needsNamedHost || state.options.hostNames.contains(service);
  };
  // A service bound to this very host name wins over one that answers any host.
  for (bool namedHostOnly : {true, false}) {
    for (const ServicePath& entry : kServicePaths) {
      if (entry.path != request.path || !available(entry.service, namedHostOnly)) continue;
      if (isRead(request.method) || (entry.takesPost && request.method == "POST")) return {entry.service, false, {}};
      return {entry.service, true, entry.takesPost ? "GET, HEAD, POST" : "GET, HEAD"};
    }
  }
  for (const ServicePath& entry : kServicePaths) {
    // The path belongs to a service that is not here: nobody else answers it either.
    if (entry.path == request.path) return {};
  }
  if (isRead(request.method) && available(Service::DownloadHost, false)) return {Service::DownloadHost, false, {}};
  return {};
}

}  // namespace stage
