// The service control manager: stop a running service and poll its status until it reports
// stopped or the wait ends.
#include <windows.h>

#include <thread>

#include "platform/service_manager.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

// Owns one service control manager handle, so each early return of stopService closes what it
// opened; copying is deleted because two owners would close the same handle twice.
class ServiceHandle {
 public:
  explicit ServiceHandle(SC_HANDLE handle) : handle_(handle) {}
  ServiceHandle(const ServiceHandle&) = delete;
  ServiceHandle& operator=(const ServiceHandle&) = delete;
  ~ServiceHandle() {
    if (handle_) CloseServiceHandle(handle_);
  }
  SC_HANDLE get() const { return handle_; }

 private:
  SC_HANDLE handle_;
};

constexpr auto kPollInterval = std::chrono::milliseconds(250);

}  // namespace

ServiceStopResult stopService(const std::string& name, std::chrono::milliseconds maxWait) {
  ServiceHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
  if (!manager.get()) return ServiceStopResult::ManagerUnavailable;
  // Only the rights used below are requested. Being declared after manager, this handle is closed
  // before it.
  ServiceHandle service(OpenServiceW(manager.get(), win::wide(name).c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS));
  if (!service.get()) return ServiceStopResult::ServiceUnavailable;
  SERVICE_STATUS status{};
  if (!QueryServiceStatus(service.get(), &status)) return ServiceStopResult::StatusUnreadable;
  if (status.dwCurrentState == SERVICE_STOPPED) return ServiceStopResult::Stopped;
  // A service that is already stopping would refuse a second stop request, so it goes straight to
  // polling. ControlService also refreshes status.
  if (status.dwCurrentState != SERVICE_STOP_PENDING && !ControlService(service.get(), SERVICE_CONTROL_STOP, &status))
    return ServiceStopResult::StopRefused;
  // The steady clock ignores changes to the system time. The deadline is tested before each sleep,
  // so a maxWait of 600 ms gives polls near 250, 500 and 750 ms.
  const auto deadline = std::chrono::steady_clock::now() + maxWait;
  while (status.dwCurrentState != SERVICE_STOPPED && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(kPollInterval);
    if (!QueryServiceStatus(service.get(), &status)) return ServiceStopResult::StatusUnreadable;
  }
  return ServiceStopResult::Stopped;
}

}  // namespace platform
