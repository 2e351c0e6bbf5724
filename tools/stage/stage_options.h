// What a stage serves and where: the services it plays, its listeners (each on its own
// port, HTTP or HTTPS), optional host names that a service answers to, its data folder,
// certificates and request record. Plain data, filled in before Stage::start.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace stage {

enum class Service {
  UpdateServer,     // /queryDownloader, /download/checkCross
  DownloadHost,     // product files, redirects, download pages
  GaCollect,        // Universal Analytics /collect
  Ga4Collect,       // GA4 /g/collect
  AlertCollector,   // /api/exception/send
  DataCollector,    // data report /collect and /collector
  FeedbackService,  // /api/v1/ticket/feedback
  LogServer,        // bootstrap text, /QueryUser, /QueryTools, /QueryDownloader, /ReportLog
  Geolocation,      // /csv
};

inline constexpr std::array kAllServices{
    Service::UpdateServer,   Service::DownloadHost,    Service::GaCollect,
    Service::Ga4Collect,     Service::AlertCollector,  Service::DataCollector,
    Service::FeedbackService, Service::LogServer,      Service::Geolocation,
};

// "update-server", "download-host", "ga-collect", "ga4-collect", "alert-collector",
// "data-collector", "feedback-service", "log-server", "geolocation".
std::string_view serviceName(Service service);
std::optional<Service> serviceFromName(std::string_view name);

struct ListenerOptions {
  std::string name;                       // names it in records, placeholders and base URLs
  bool tls = false;
  std::string bindAddress = "127.0.0.1";  // loopback unless told otherwise
  std::uint16_t port = 0;                 // 0: any free port
  std::vector<Service> services;          // empty: every service no other listener names
};

struct TlsFiles {
  std::filesystem::path caFile;    // the test CA that clients trust
  std::filesystem::path certFile;  // server certificate for localhost and 127.0.0.1
  std::filesystem::path keyFile;
};

// The test CA and server certificate this build generated (scripts/make-test-certificate.sh).
TlsFiles defaultTlsFiles();

// "http" and "https" serving everything but the data collector, and "collector" (HTTPS)
// serving the data collector, whose /collect would clash with Universal Analytics'.
std::vector<ListenerOptions> defaultListeners();

struct StageOptions {
  std::vector<ListenerOptions> listeners = defaultListeners();
  // A service with a host name answers only requests whose Host names it; others answer any.
  std::map<Service, std::string> hostNames;
  std::filesystem::path dataDir;      // files of the download host; empty: none
  TlsFiles tls = defaultTlsFiles();
  std::filesystem::path recordFile;   // JSON lines of every request; empty: memory only
  std::size_t threadsPerListener = 24;
  std::size_t recordCapacity = 100000;
  std::chrono::seconds keepAliveTimeout{3};
};

}  // namespace stage
