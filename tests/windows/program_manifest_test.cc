// The installer program's manifest as Windows reads it: the activation context made from the
// executable asks for administrator rights without UI access, binds version 6 of the common
// controls and declares per-monitor DPI awareness (v2 first, "true/pm" for older systems).
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "host_path.h"

namespace {

const std::wstring kInstaller = [] {
  const std::string path = windows_test::hostPath(WAYLOFT_INSTALLER_EXE);
  return std::wstring(path.begin(), path.end());
}();

struct ActivationContext {
  HANDLE handle = INVALID_HANDLE_VALUE;
  ActivationContext() {
    ACTCTXW description{};
    description.cbSize = sizeof(description);
    description.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    description.lpSource = kInstaller.c_str();
    description.lpResourceName = MAKEINTRESOURCEW(1);
    handle = CreateActCtxW(&description);
  }
  ~ActivationContext() {
    if (handle != INVALID_HANDLE_VALUE) ReleaseActCtx(handle);
  }
};

TEST(InstallerManifest, AsksForAdministratorRightsWithoutUiAccess) {
  ActivationContext context;
  ASSERT_NE(context.handle, INVALID_HANDLE_VALUE) << "no manifest in " << WAYLOFT_INSTALLER_EXE;
  ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level{};
  ASSERT_TRUE(QueryActCtxW(0, context.handle, nullptr, RunlevelInformationInActivationContext, &level,
                           sizeof(level), nullptr));
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_REQUIRE_ADMIN);
  EXPECT_FALSE(level.UiAccess);
}

// One answer of QueryActCtxW, whose size it tells first; empty when it has none.
std::string query(HANDLE context, DWORD* index, ULONG what) {
  SIZE_T needed = 0;
  QueryActCtxW(0, context, index, what, nullptr, 0, &needed);
  std::string buffer(needed, '\0');
  if (needed == 0 || !QueryActCtxW(0, context, index, what, buffer.data(), needed, nullptr)) return {};
  return buffer;
}

// The assemblies the context binds (the program's own comes first), by their encoded identity.
TEST(InstallerManifest, DependsOnTheSixthCommonControls) {
  ActivationContext context;
  ASSERT_NE(context.handle, INVALID_HANDLE_VALUE);
  const std::string whole = query(context.handle, nullptr, ActivationContextDetailedInformation);
  ASSERT_FALSE(whole.empty());
  const DWORD count = reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(whole.data())->ulAssemblyCount;
  bool controlsSix = false;
  for (DWORD index = 1; index <= count; ++index) {
    const std::string one = query(context.handle, &index, AssemblyDetailedInformationInActivationContext);
    ASSERT_FALSE(one.empty());
    const auto* assembly = reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(one.data());
    const std::wstring identity(assembly->lpAssemblyEncodedAssemblyIdentity,
                                assembly->ulEncodedAssemblyIdentityLength / sizeof(wchar_t));
    if (identity.find(L"Microsoft.Windows.Common-Controls") != std::wstring::npos &&
        identity.find(L"version=\"6.") != std::wstring::npos)
      controlsSix = true;
  }
  EXPECT_TRUE(controlsSix) << count << " assemblies bound";
}

// The settings as the system's loader reads them, one namespace per Windows generation.
std::wstring setting(HANDLE context, const wchar_t* space, const wchar_t* name) {
  wchar_t value[128] = {};
  SIZE_T written = 0;
  if (!QueryActCtxSettingsW(0, context, space, name, value, 128, &written)) return L"<none>";
  return value;
}

TEST(InstallerManifest, DeclaresPerMonitorDpiAwareness) {
  ActivationContext context;
  ASSERT_NE(context.handle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(setting(context.handle, L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness"),
            L"PerMonitorV2, PerMonitor");
  EXPECT_EQ(setting(context.handle, L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware"), L"true/pm");
}

}  // namespace
