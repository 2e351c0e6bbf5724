// Stopping a background service of the maker before its files are replaced. On Linux the
// services are systemd units ("<name>.service") reached over the system bus. Blocks the
// calling thread for at most the given wait; any thread.
#pragma once

#include <chrono>
#include <string>

namespace platform {

enum class ServiceStopResult {
  Stopped = 0,             // stopped now, already stopped, or the wait ended
  ManagerUnavailable = 1,  // no service manager to talk to
  ServiceUnavailable = 2,  // no such service
  StatusUnreadable = 3,
  StopRefused = 4,
};

// Asks the service manager to stop the service when it runs and waits, at most `maxWait`,
// until it reports it stopped.
ServiceStopResult stopService(const std::string& name, std::chrono::milliseconds maxWait);

}  // namespace platform
