// The two threads that keep the progress bar moving while nothing else reports progress:
// VerifyProgressThread (81..90, one step every verifyProgressStep, until the installer
// starts) and InstallProgressThread (91..99, one step every installProgressStep, until the
// installers have finished). Each runs on a thread of the run and ends by itself, or when
// the run is stopped.
#pragma once

namespace install {

class InstallRun;

void VerifyProgressThread(const InstallRun& run);
void InstallProgressThread(const InstallRun& run);

}  // namespace install
