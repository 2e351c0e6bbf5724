// WinVerifyTrust with the Authenticode policy, no user interface, the whole chain checked
// for revocation the way the system is configured. The setting WAYLOFT_TRUST_ROOTS has no
// say here: on Windows the system's own roots decide.
#include <windows.h>
#include <softpub.h>
#include <wintrust.h>

#include "platform/file_trust.h"
#include "platform/sealed_program.h"
#include "platform/win/wide_text.h"

namespace platform {

namespace {

// `handle`, when given, is the open file the path names: the check reads through it.
FileTrust verifyThrough(const std::string& path, HANDLE handle) {
  const std::wstring file = win::wide(path);
  WINTRUST_FILE_INFO fileInfo{};
  fileInfo.cbStruct = sizeof(fileInfo);
  fileInfo.pcwszFilePath = file.c_str();
  fileInfo.hFile = handle;

  WINTRUST_DATA data{};
  data.cbStruct = sizeof(data);
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &fileInfo;
  data.dwStateAction = WTD_STATEACTION_VERIFY;

  GUID policy = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);
  const DWORD lastError = GetLastError();
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &policy, &data);

  FileTrust trust;
  trust.status = static_cast<std::uint32_t>(status);
  trust.lastError = status == static_cast<LONG>(TRUST_E_NOSIGNATURE) ? static_cast<std::uint32_t>(lastError)
                                                                      : static_cast<std::uint32_t>(status);
  return trust;
}

}  // namespace

FileTrust verifyFileTrust(const std::string& path) { return verifyThrough(path, nullptr); }

FileTrust verifyTrust(const SealedProgram& program) {
  return verifyThrough(program.path(), reinterpret_cast<HANDLE>(program.handle()));
}

}  // namespace platform
