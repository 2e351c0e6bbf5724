/*
 * Holds the checks made before an installation starts; they belong on the window thread and report
 * a refusal through a message box. AppIsRunning looks for the product among the running processes,
 * and PrepareInstallFolder validates the chosen folder, calls CheckDiskSpace, creates the folder
 * and then switches to the running page. True from these three means that the install may go on,
 * so AppIsRunning returns false when it finds the product running.
 */
#include "steps/pre_install_checks.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "log/log.h"
#include "platform/process_list.h"
#include "platform/registry.h"
#include "platform/special_folders.h"
#include "platform/service_manager.h"
#include "telemetry/event_sink.h"
#include "steps/installer_invocation.h"

namespace {

const platform::RegistryKeyPath kSessionManager{platform::RegistryRoot::LocalMachine,
                                                "SYSTEM\\CurrentControlSet\\Control\\Session Manager"};

// Tries the real line builder on a copy of the inputs, so its length and quoting rules apply here
// unchanged; the null event sink keeps the trials from sending tracking events. The trial with "x"
// comes first and shows whether the folder can be at fault at all.
bool fitsInstallerCommandLine(const PreInstallChecks& checks, const std::string& dir) {
  if (!checks.installerInputs) return true;
  InstallerCommandLineInputs inputs = *checks.installerInputs;
  // A line that cannot be built whatever the folder (a product name unfit for the log's
  // name) is the installer step's failure, not the folder's.
  inputs.installDir = std::string(1, 'x');
  if (!BuildInstallerCommandLine(inputs, nullptr)) return true;
  inputs.installDir = dir;
  return BuildInstallerCommandLine(inputs, nullptr).has_value();
}

bool installedPerUser(const PreInstallChecks& checks) {
  const std::optional<std::string> dir = checks.window->installDir();
  const std::string home = platform::homeFolder();
  // An unknown folder or home counts as not per user, so AppIsRunning then regards other users'
  // processes as well.
  if (!dir || home.empty()) return false;
  const std::filesystem::path folder = std::filesystem::path(*dir).lexically_normal();
  const std::filesystem::path homePath = std::filesystem::path(home).lexically_normal();
  // Compares path components, not characters: with the home "/home/u", "/home/u/app" lies inside
  // and "/home/u2" does not. A home ending in a separator has an empty last component, which the
  // second test below allows.
  const auto homeEnd = std::mismatch(homePath.begin(), homePath.end(), folder.begin(), folder.end()).first;
  return homeEnd == homePath.end() || (std::next(homeEnd) == homePath.end() && homeEnd->empty());
}

std::string freeSpaceText(const std::optional<std::uint64_t>& free) {
  if (!free.has_value()) return "unknown";
  return std::to_string(free.value());
}

}  // namespace

bool AppIsRunning(const PreInstallChecks& checks) {
  if (checks.window) checks.window->checkWindowThread("AppIsRunning");
  const auto processes = checks.processes ? checks.processes() : platform::runningProcesses();
  // Without a process list (no /proc) nothing tells whether the product runs; the setup
  // itself copes with a running product, so the install goes on rather than doing nothing.
  if (!processes) {
    LOG(INFO) << " Process list cannot be read, so whether " << checks.processName << " runs is unknown; installing";
    return true;
  }
  const bool ownOnly = installedPerUser(checks);
  for (const auto& process : *processes) {
    if (process.executableName != checks.processName) continue;
    // When the product lies under this user's home, another user's process of the same name does
    // not block the install.
    if (ownOnly && !process.ownedByThisUser) continue;
    LOG(INFO) << process.executableName << "," << checks.processName << "ID:" << process.pid;
    checks.window->showMessageBox(kAppExistBox);
    return false;
  }
  return true;
}

bool CheckDiskSpace(const PreInstallChecks& checks, const std::string& installDir) {
  if (checks.window) checks.window->checkWindowThread("CheckDiskSpace");
  const auto free = checks.freeSpace ? checks.freeSpace(installDir) : std::nullopt;
  // Unknown free space is refused like too little, and so is a value exactly equal to
  // kRequiredFreeBytes.
  if (!free || *free <= kRequiredFreeBytes) {
    LOG(INFO) << " Not enough disk space at " << installDir << ": " << freeSpaceText(free);
    checks.window->showMessageBox(kNoEnoughSpaceBox);
    return false;
  }
  return true;
}

bool PrepareInstallFolder(const PreInstallChecks& checks) {
  checks.window->checkWindowThread("PrepareInstallFolder");
  const auto dir = checks.window->installDir();
  // A folder that could leave its quotes on the installer's command line is refused here.
  if (!dir || dir->empty() || !isQuotableText(*dir) || !fitsInstallerCommandLine(checks, *dir)) {
    LOG(INFO) << " Unusable installation folder";
    checks.window->showMessageBox(kPathErrorBox);
    return false;
  }
  // Comes before the folder is created, so a refusal leaves no new folder behind. CheckDiskSpace
  // has already shown its own box.
  if (!CheckDiskSpace(checks, *dir)) return false;
  std::error_code error;
  std::filesystem::create_directories(*dir, error);
  // is_directory decides, not the outcome of create_directories: an existing folder passes, and a
  // file of that name is refused.
  if (!std::filesystem::is_directory(*dir, error)) {
    LOG(INFO) << " Cannot create the installation folder " << *dir;
    checks.window->showMessageBox(kPathErrorBox);
    return false;
  }
  // A pending rename is reported as an event but does not stop the install.
  if (HasPendingRename(*dir) && checks.events) checks.events->sendEvent("Other", "ProcessNeedRestartSign", "", false);
  checks.window->showRunningPage();
  return true;
}

bool HasPendingRename(const std::string& folder) {
  const auto renames = platform::readRegistryMultiString(kSessionManager, "PendingFileRenameOperations");
  if (!renames) return false;
  const std::string inside = folder + '/';
  for (const auto& entry : *renames) {
    if (entry.find(inside) != std::string::npos) return true;
  }
  return false;
}

std::string productServiceName(int softwareId) {
  switch (softwareId) {
    case 6:
      return "CorvaneWinAdService";
    case 105:
      return "CorvaneDataRecoveryService";
    default:
      return {};
  }
}

int StopProductService(const PreInstallChecks& checks) {
  if (checks.window) checks.window->checkWindowThread("StopProductService");
  const std::string name = productServiceName(checks.softwareId);
  // An empty name means that the product has no service to stop; 0 is returned without asking the
  // service manager.
  if (name.empty()) return 0;
  const int result = static_cast<int>(platform::stopService(name, checks.serviceStopWait));
  LOG(INFO) << " Stop service " << name << ": " << result;
  return result;
}
