// SENS's network-alive test. sensapi.dll has no import library in mingw-w64, so its one
// call is looked up in the system folder's copy when first needed.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include "platform/network_state_system.h"

namespace platform::network_system {
namespace {

using IsNetworkAliveCall = BOOL(WINAPI*)(LPDWORD);

IsNetworkAliveCall isNetworkAliveCall() {
  static const IsNetworkAliveCall call = [] {
    HMODULE module = LoadLibraryExW(L"sensapi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? reinterpret_cast<IsNetworkAliveCall>(
                        reinterpret_cast<void*>(GetProcAddress(module, "IsNetworkAlive")))
                  : nullptr;
  }();
  return call;
}

}  // namespace

bool connected() {
  const IsNetworkAliveCall call = isNetworkAliveCall();
  if (call == nullptr) return false;
  DWORD flags = 0;
  SetLastError(ERROR_SUCCESS);
  return call(&flags) != FALSE && GetLastError() == ERROR_SUCCESS;
}

bool isLoopbackHost(std::string host) {
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  if (_stricmp(host.c_str(), "localhost") == 0) return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return v4.S_un.S_un_b.s_b1 == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace platform::network_system
