// The installer-mode end of a run: verifying the downloaded file (MD5, signature, the alert
// when either fails) and running the product installer and the sub-program installers
// silently, then the finished window. Install thread.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sealed_program.h"
#include "steps/installer_invocation.h"

class CDownLoadImpl;
class InstallSession;

namespace install {

class InstallRun;

struct Verification {
  bool md5Ok = false;
  bool signatureOk = false;
  // The setup's bytes, read once and held where nobody can change them: the digest and the
  // signature are taken from them and they are what is started, whatever happens to the file.
  std::optional<platform::SealedProgram> setup;
  // Why the setup could not be held (errno-like), when it could not.
  int setupError = 0;
  // Per sub-program: whether its file carries a valid signature (only those are run), and
  // its bytes, held like the setup's.
  std::vector<bool> subProgramsTrusted;
  std::vector<std::optional<platform::SealedProgram>> subProgramFiles;
};

// Steps 23 to 29: the shortcut hint's text, VerifyProgressThread, the checks and the alert.
// A failed signature is handled (box 7, failure page) and ends the run.
Verification verifyDownload(const std::shared_ptr<InstallRun>& run, CDownLoadImpl& driver,
                            const std::string& downloadPath);

// The setup's command-line inputs of this session and its configuration, all but the folder.
InstallerCommandLineInputs installerInputsFor(const InstallSession& session);

// Steps 30 to 41: the installer started and waited for (the time-out or a failed start is
// handled), the sub-programs' installers, the finished window. `downloadEndTick` is the tick
// at the end of the downloads. 1 when finished, -1 when failed or stopped.
int runInstallers(const std::shared_ptr<InstallRun>& run, const std::string& downloadPath,
                  const Verification& verification, std::uint32_t downloadEndTick);

}  // namespace install
