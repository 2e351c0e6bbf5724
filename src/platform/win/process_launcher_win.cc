// CreateProcess with a command line quoted so that the C runtime's rules give the child
// exactly the arguments asked for. The child's handle is the ChildProcess's.
#include <windows.h>

#include <cerrno>
#include <algorithm>

#include "platform/process_launcher.h"
#include "platform/sealed_program.h"
#include "platform/win/final_path.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

// The inverse of splitWindowsCommandLine for one argument.
std::wstring quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring text = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    text += c;
  }
  text.append(backslashes * 2, L'\\');
  text += L'"';
  return text;
}

std::wstring commandLineOf(const std::string& program, const std::vector<std::string>& arguments) {
  std::wstring line = quoted(win::wide(arguments.empty() ? program : arguments.front()));
  for (std::size_t i = 1; i < arguments.size(); ++i) line += L" " + quoted(win::wide(arguments[i]));
  return line;
}

int errnoOf(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    case ERROR_BAD_EXE_FORMAT:
      return ENOEXEC;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EINVAL;
  }
}

struct Started {
  PROCESS_INFORMATION info{};
  int error = 0;
};

Started start(const std::string& program, const std::vector<std::string>& arguments, const std::string& currentFolder,
              DWORD flags) {
  Started started;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring line = commandLineOf(program, arguments);
  const std::wstring application = win::wide(program);
  const std::wstring folder = win::wide(currentFolder);
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE, flags | CREATE_UNICODE_ENVIRONMENT,
                      nullptr, folder.empty() ? nullptr : folder.c_str(), &startup, &started.info))
    started.error = errnoOf(GetLastError());
  return started;
}

Started startWithCommandLine(const std::string& file, const std::string& commandLine, DWORD flags) {
  Started started;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  std::wstring line = win::wide(commandLine);
  const std::wstring application = win::wide(file);
  if (!CreateProcessW(application.c_str(), line.data(), nullptr, nullptr, TRUE,
                      flags | CREATE_DEFAULT_ERROR_MODE | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr, &startup,
                      &started.info)) {
    started.error = errnoOf(GetLastError());
  }
  return started;
}

// Whether the image of the (suspended) `process` is the open `file`. Windows names the image by
// where it really lies, past any junction; the file found under that name must be the held one.
bool imageIs(HANDLE process, HANDLE file) {
  std::wstring name(32768, L'\0');
  DWORD length = static_cast<DWORD>(name.size());
  if (!QueryFullProcessImageNameW(process, 0, name.data(), &length)) return false;
  name.resize(length);
  win::UniqueHandle image(CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  return image && win::sameFile(image.get(), file);
}

}  // namespace

ChildProcess::~ChildProcess() {
  // Windows reaps its processes itself: only the handle is ours to give back.
  if (systemHandle_) CloseHandle(static_cast<HANDLE>(systemHandle_));
}

bool ChildProcess::waitFor(std::chrono::milliseconds limit) {
  if (exitStatus_) return true;
  if (!systemHandle_) return false;
  const auto milliseconds = static_cast<DWORD>(std::min<long long>(limit.count(), INFINITE - 1));
  if (WaitForSingleObject(static_cast<HANDLE>(systemHandle_), milliseconds) != WAIT_OBJECT_0) return false;
  DWORD code = 0;
  GetExitCodeProcess(static_cast<HANDLE>(systemHandle_), &code);
  exitStatus_ = static_cast<int>(code);
  return true;
}

void ChildProcess::wait() {
  if (exitStatus_ || !systemHandle_) return;
  WaitForSingleObject(static_cast<HANDLE>(systemHandle_), INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(static_cast<HANDLE>(systemHandle_), &code);
  exitStatus_ = static_cast<int>(code);
}

LaunchResult launchProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& currentFolder) {
  Started started = start(program, arguments, currentFolder, 0);
  LaunchResult result;
  if (started.error != 0) {
    result.error = started.error;
    return result;
  }
  CloseHandle(started.info.hThread);
  result.process.emplace(static_cast<pid_t>(started.info.dwProcessId), started.info.hProcess);
  return result;
}

// As the product installers were always started: the download path as the application, the
// line as its command line, handles inherited, the default error mode.
LaunchResult launchWithCommandLine(const std::string& file, const std::string&, const std::string& commandLine) {
  LaunchResult result;
  Started started = startWithCommandLine(file, commandLine, 0);
  if (started.error != 0) {
    result.error = started.error;
    return result;
  }
  CloseHandle(started.info.hThread);
  result.process.emplace(static_cast<pid_t>(started.info.dwProcessId), started.info.hProcess);
  return result;
}

// Windows starts a program by its path only. The held file cannot change while it is held, but
// the path may have been led elsewhere since its check (a folder above moved, a junction
// re-pointed): the process is made suspended, and runs only when its image is the held file.
LaunchResult launchSealedWithCommandLine(const SealedProgram& program, const std::string&,
                                         const std::string& commandLine) {
  LaunchResult result;
  Started started = startWithCommandLine(program.path(), commandLine, CREATE_SUSPENDED);
  if (started.error != 0) {
    result.error = started.error;
    return result;
  }
  if (!imageIs(started.info.hProcess, reinterpret_cast<HANDLE>(program.handle()))) {
    TerminateProcess(started.info.hProcess, ERROR_ACCESS_DENIED);
    WaitForSingleObject(started.info.hProcess, INFINITE);
    CloseHandle(started.info.hThread);
    CloseHandle(started.info.hProcess);
    result.error = EACCES;
    return result;
  }
  ResumeThread(started.info.hThread);
  CloseHandle(started.info.hThread);
  result.process.emplace(static_cast<pid_t>(started.info.dwProcessId), started.info.hProcess);
  return result;
}

int launchDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& currentFolder) {
  // A Windows process never belongs to the one that started it; closing the handles lets it go.
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  Started started = start(program, all, currentFolder, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP);
  if (started.error != 0) return started.error;
  CloseHandle(started.info.hThread);
  CloseHandle(started.info.hProcess);
  return 0;
}

}  // namespace platform
