// What a WebLog object depends on outside itself: its folders, the service addresses (from
// the settings), the machine's identifiers and OS description, and the registry key of the
// user identity. current() is what CreateExportObj uses; tests build their own.
// Made on one thread, then only read.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/registry.h"

namespace weblog {

struct WebLogEnvironment {
  std::filesystem::path programFolder;  // failure log and cookie file
  std::filesystem::path workingFolder;  // "proxy.txt" and the "test" marker
  std::string webSite;                  // names the log server through its bootstrap file
  std::string logServer;                // built-in default base of the log server
  std::string dataCollector;
  std::string testDataCollector;
  std::string feedbackService;
  std::string geolocationService;
  std::string gaCollectUrl;
  std::string ga4CollectUrl;
  platform::RegistryKeyPath identityKey{platform::RegistryRoot::LocalMachine, "SOFTWARE\\GuidGuidold"};
  std::function<std::string()> clientId;
  std::function<std::string()> macAddressText;
  std::function<std::string()> osDescription;

  // The running program's folder, the current directory, the settings and the machine.
  static WebLogEnvironment current();
};

}  // namespace weblog
