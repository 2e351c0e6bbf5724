// InstallThreadFunc: one installation run, from the configuration to the finished or failed
// window: the URL choice, the download with its retries, the sub-programs, and in installer
// mode the verification and the silent installers. Runs on its own thread of the run.
#pragma once

#include <memory>

namespace install {

class InstallRun;

// -1 after a failure (or when the run was stopped), 1 after a package-mode finish; the
// installer-mode finish also answers 1.
int InstallThreadFunc(const std::shared_ptr<InstallRun>& run);

}  // namespace install
