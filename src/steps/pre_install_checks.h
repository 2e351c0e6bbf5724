// The checks before an installation run: the product is not running, the target volume has
// room and the folder can be made, pending renames into it are reported, and the maker's
// service is stopped. Window thread (checked in debug builds through the window); no state is
// kept between calls.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process_list.h"
#include "steps/installer_invocation.h"
#include "steps/pre_install_window.h"

class EventSink;

// More than this many bytes must be free.
inline constexpr std::uint64_t kRequiredFreeBytes = 314572800;

using FreeSpaceQuery = std::function<std::optional<std::uint64_t>(const std::string& folder)>;

struct PreInstallChecks {
  PreInstallWindow* window = nullptr;
  EventSink* events = nullptr;
  std::string processName;  // the configuration's Process_name
  int softwareId = 0;       // the configuration's Software_id
  // The free bytes of the volume a folder is or will be on (the window passes
  // platform::freeDiskSpace); unset reads as a failed query.
  FreeSpaceQuery freeSpace;
  std::chrono::milliseconds serviceStopWait = std::chrono::seconds(30);
  // The setup's command line but for its folder: a folder that makes it too long is refused
  // with the path box (the setup could never start). Absent: not checked.
  std::optional<InstallerCommandLineInputs> installerInputs;
  // The machine's processes (unset: platform::runningProcesses).
  std::function<std::optional<std::vector<platform::RunningProcess>>()> processes;
};

// True when installation may go on: no process runs the product's program. A running one is
// logged and shown (box 3). Where the product is installed per user (the folder lies in the
// user's home), only the user's own processes count: another user's copy is another install,
// which this user could not close anyway. An unreadable process list (no /proc) gives true,
// with a log line: the setup copes with a running product.
[[nodiscard]] bool AppIsRunning(const PreInstallChecks& checks);

// More than kRequiredFreeBytes free for this user where `installDir` is or will be; else box 11.
[[nodiscard]] bool CheckDiskSpace(const PreInstallChecks& checks, const std::string& installDir);

// The space check, the folder made with its parents (box 4 when it is not there afterwards,
// or when the path box holds no usable folder), the pending-rename event, and the running page.
[[nodiscard]] bool PrepareInstallFolder(const PreInstallChecks& checks);

// True when a pending file rename of the machine names a file inside `folder`.
bool HasPendingRename(const std::string& folder);

// The service of this product (Software_id 6 and 105 have one) stopped: 0 stopped or nothing
// to do, 1 no service manager, 2 no such service, 3 status unreadable, 4 stop refused.
std::string productServiceName(int softwareId);
int StopProductService(const PreInstallChecks& checks);
