/*
 * Fills the environment for the running program: folders and service addresses are read once, at
 * the call, while client id, MAC address and OS description are stored as functions that do their
 * lookup when a request asks for them.
 */
#include "telemetry/web_log_environment.h"

#include "platform/own_executable.h"
#include "settings/settings.h"
#include "system/operating_system.h"
#include "telemetry/machine_id_text.h"

namespace weblog {

WebLogEnvironment WebLogEnvironment::current() {
  using settings::Setting;
  WebLogEnvironment environment;
  environment.programFolder = platform::ownExecutablePath().parent_path();
  std::error_code error;
  // This overload reports through the error code instead of throwing; when the current directory
  // cannot be read, the folder stays empty.
  environment.workingFolder = std::filesystem::current_path(error);
  environment.webSite = settings::value(Setting::WebSite);
  environment.logServer = settings::value(Setting::LogServer);
  environment.dataCollector = settings::value(Setting::DataCollector);
  environment.testDataCollector = settings::value(Setting::TestDataCollector);
  environment.feedbackService = settings::value(Setting::FeedbackService);
  environment.geolocationService = settings::value(Setting::GeolocationService);
  environment.gaCollectUrl = settings::value(Setting::GaCollectUrl);
  environment.ga4CollectUrl = settings::value(Setting::Ga4CollectUrl);
  // The qualified name reaches the free function; unqualified, it would find the data member of
  // the same name.
  environment.clientId = [] { return weblog::clientId(); };
  environment.macAddressText = [] { return weblog::macAddressText(); };
  environment.osDescription = [] { return FuntionImpl::osDescription(); };
  return environment;
}

}  // namespace weblog
