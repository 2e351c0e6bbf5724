// StartInstallation: the checks before a run (product not running, room on the drive, the
// folder made, the maker's service stopped), then the running page, the carousel and a new
// run with its install thread. Window thread; called for Install and for "Try again".
#pragma once

#include <memory>

#include "install/install_services.h"
#include "install/run_control.h"

class InstallSession;

namespace window {
class RunWindow;
}

namespace install {

// 0 when the install thread was started, -1 when a check stopped it. `run` holds the current
// run: the one before is stopped (its progress threads end), a started one replaces it.
int StartInstallation(InstallSession& session, window::RunWindow& window, const InstallServices& services,
                      std::shared_ptr<RunControl>& run);

}  // namespace install
