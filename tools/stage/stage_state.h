// Everything the request handlers of one stage share: options, listeners with their
// bound ports, the catalog, the faults, the record and the data folder. The listener
// list is fixed while the stage runs; the rest is thread-safe on its own.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stage/catalog.h"
#include "stage/data_folder.h"
#include "stage/faults.h"
#include "stage/request_log.h"
#include "stage/stage_options.h"

namespace stage {

struct ListenerInfo {
  ListenerOptions options;
  std::uint16_t port = 0;  // the bound one

  std::string scheme() const { return options.tls ? "https" : "http"; }
  // The address clients use: the bound one, or loopback for a wildcard.
  std::string hostForUrls() const;
  std::string baseUrl() const;  // "https://127.0.0.1:40123"
};

class StageState {
 public:
  explicit StageState(StageOptions stageOptions);

  bool serves(const ListenerInfo& listener, Service service) const;
  // True when the service answers requests for this Host (without port).
  bool answersHost(Service service, std::string_view host) const;
  const ListenerInfo* listener(std::string_view name) const;
  // First listener serving the service with the preferred scheme, else with the other.
  const ListenerInfo* listenerFor(Service service, bool preferTls) const;
  // Base URL of the service ("https://127.0.0.1:40123"), its host name in place of the
  // address when it has one; empty when no listener serves it.
  std::string serviceBaseUrl(Service service, bool preferTls) const;

  // Replaces ${LISTENER} by that listener's base URL, ${md5:FILE} and ${size:FILE} by the
  // digest and size of a served file; unknown placeholders stay as they are.
  std::string expand(const std::string& text) const;

  // A file of the catalog, else of the data folder.
  std::optional<ServedFile> findFile(std::string_view path) const;

  const StageOptions options;
  Catalog catalog;
  FaultBoard faults;
  RequestLog log;
  DataFolder dataFolder;
  std::vector<ListenerInfo> listeners;

 private:
  std::string placeholderValue(std::string_view name) const;
};

}  // namespace stage
