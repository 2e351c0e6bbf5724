// The tool-help snapshot of the system's processes.
#include <windows.h>
#include <tlhelp32.h>

#include "platform/process_list.h"
#include "platform/win/user_identity.h"
#include "platform/win/wide_text.h"

namespace platform {

// No value means the snapshot could not be taken, which callers can tell apart from a list.
std::optional<std::vector<RunningProcess>> runningProcesses() {
  win::UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return std::nullopt;
  std::vector<RunningProcess> processes;
  PROCESSENTRY32W entry{};
  // Process32FirstW fails unless the structure's size is filled in beforehand.
  entry.dwSize = sizeof(entry);
  // The names and ids are frozen in the snapshot, but each owner is looked up live during the
  // walk.
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry))
    processes.push_back({static_cast<int>(entry.th32ProcessID), win::utf8(entry.szExeFile),
                         win::processRunsAsThisUser(entry.th32ProcessID)});
  return processes;
}

}  // namespace platform
