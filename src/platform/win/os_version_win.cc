// The version numbers as ntdll's RtlGetVersion reports them (GetVersionEx lies to programs
// without a compatibility manifest), the processor as this process sees it, and WOW64.
#include <windows.h>

#include "platform/os_version.h"

namespace platform {
namespace {

using RtlGetVersionCall = LONG(WINAPI*)(OSVERSIONINFOEXW*);

// The size field must be set before the call, because RtlGetVersion uses it to tell this extended
// structure from the shorter plain one.
bool systemVersion(OSVERSIONINFOEXW& version) {
  version = {};
  version.dwOSVersionInfoSize = sizeof(version);
  // ntdll is mapped into every Win32 process, so this finds the loaded module and takes no
  // reference that would have to be released.
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  auto call = ntdll ? reinterpret_cast<RtlGetVersionCall>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                    : nullptr;
  // The call returns an NTSTATUS, where zero means success, the reverse of a BOOL.
  return call && call(&version) == 0;
}

}  // namespace

std::optional<WindowsVersionFacts> windowsVersionFacts() {
  OSVERSIONINFOEXW version;
  if (!systemVersion(version)) return std::nullopt;
  SYSTEM_INFO system{};
  // Under WOW64 this describes the emulated processor: a 32-bit build on x64 Windows gets x86.
  GetSystemInfo(&system);
  WindowsVersionFacts facts;
  facts.major = static_cast<int>(version.dwMajorVersion);
  facts.minor = static_cast<int>(version.dwMinorVersion);
  facts.build = static_cast<int>(version.dwBuildNumber);
  facts.platformId = static_cast<int>(version.dwPlatformId);
  facts.productType = version.wProductType;
  facts.processorArchitecture = static_cast<ProcessorArchitecture>(system.wProcessorArchitecture);
  facts.servicePackMajor = version.wServicePackMajor;
  facts.serverR2 = GetSystemMetrics(SM_SERVERR2) != 0;
  return facts;
}

std::string operatingSystemName() {
  OSVERSIONINFOEXW version;
  if (!systemVersion(version)) return "Windows";
  // Joins major, minor and build, for example "Windows 10.0.19045"; Windows 11 also reports 10.0
  // and differs only in its build.
  return "Windows " + std::to_string(version.dwMajorVersion) + "." + std::to_string(version.dwMinorVersion) + "." +
         std::to_string(version.dwBuildNumber);
}

bool is64BitOperatingSystem() {
  // A 64-bit process runs only on 64-bit Windows, so the pointer size settles it. A 32-bit process
  // has to ask whether it runs under WOW64, and a failed query counts as no.
  if (sizeof(void*) == 8) return true;
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace platform
