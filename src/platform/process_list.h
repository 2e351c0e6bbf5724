// The running processes of the machine, as far as this user may see them: the installer
// asks whether its product is running before it installs over it. Any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RunningProcess {
  int pid = 0;
  std::string executableName;  // the file name of its program, without the folder
  bool ownedByThisUser = false;  // runs as the user this program runs as
};

// Absent when the system's process list cannot be read at all.
std::optional<std::vector<RunningProcess>> runningProcesses();

}  // namespace platform
