#include "install/progress_threads.h"

#include "install/install_run.h"
#include "session/install_session.h"

namespace install {
namespace {

constexpr int kSteps = 10;

}  // namespace

void VerifyProgressThread(const InstallRun& run) {
  for (int k = 1; k <= kSteps; ++k) {
    if (run.session().verifyPhaseDone == 1) return;
    run.showProgress(80 + k);
    if (!run.control().sleepFor(run.services().verifyProgressStep)) return;
  }
  run.showProgress(90);
}

void InstallProgressThread(const InstallRun& run) {
  for (int k = 1; k <= kSteps; ++k) {
    if (run.session().installPhaseDone != 0) return;
    const int value = 90 + k;
    if (value >= 100) return;
    run.showProgress(value);
    if (!run.control().sleepFor(run.services().installProgressStep)) return;
  }
}

}  // namespace install
