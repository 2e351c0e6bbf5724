/*
 * Supplies the defaults that StageOptions starts from: certificate paths under a folder fixed at
 * build time by WAYLOFT_STAGE_TLS_DIR, and three listeners that keep the loopback address and port
 * 0.
 */
#include "stage/stage_options.h"

namespace stage {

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
