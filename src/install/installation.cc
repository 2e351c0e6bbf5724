/*
 * Checks the downloaded file, then installs from the bytes that were checked. verifyDownload holds
 * the setup and each sub-program in memory and returns them in a Verification, which must outlive
 * runInstallers because pointers into it are handed to the installer calls. A signature failure
 * ends the run, an MD5 mismatch alone only raises the alert, and an untrusted sub-program is
 * merely skipped. Two session flags, verifyPhaseDone and installPhaseDone, mark the phases for the
 * progress threads, so each is cleared before its thread starts.
 */
#include "install/installation.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "config/configure.h"
#include "download/download_impl.h"
#include "download/tick_count.h"
#include "install/install_run.h"
#include "install/progress_threads.h"
#include "install/run_end.h"
#include "log/log.h"
#include "log/server_text.h"
#include "platform/file_system.h"
#include "platform/own_executable.h"
#include "platform/special_folders.h"
#include "platform/trust_status_text.h"
#include "system/signature_verification.h"
#include "session/install_session.h"
#include "window/run_window.h"
#include "window/product_language.h"
#include "steps/installer_invocation.h"
#include "steps/product_page.h"
#include "steps/sub_program_lists.h"
#include "steps/verification_alert.h"

namespace install {
namespace {

std::tm localTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's own structure, whereas localtime would share one buffer with
  // the other threads.
  localtime_r(&now, &local);
  return local;
}

// The sub-programs whose file is trusted, each with the open file that was checked in
// `startedFiles`; the others keep their names but lose their path, so that their installers
// are passed over.
void trustedSubPrograms(const InstallSession& w, const Verification& verification, SubProgramLists& out,
                        std::vector<const platform::SealedProgram*>& startedFiles) {
  const std::vector<bool>& trusted = verification.subProgramsTrusted;
  std::vector<std::string> names;
  for (std::size_t k = 0; k < w.subPrograms.size(); ++k) names.push_back(w.subPrograms.entry(k)->name);
  // All names go in, trusted or not, so that positions keep matching. With trust yes, no, yes the
  // paths become path, empty, path and the files pointer, null, pointer.
  out.setNames(names);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const auto entry = w.subPrograms.listedEntry(k);
    if (!entry) break;
    // The size test treats a sub-program without a recorded verdict as untrusted.
    const bool run = k < trusted.size() && trusted[k];
    if (!run && !entry->path.empty()) LOG(INFO) << " SubProgram " << k << " not installed: its signature did not hold";
    out.append(entry->url, run ? entry->path : std::string());
    // The dereference holds because a sub-program is marked trusted only if its file was loaded.
    startedFiles.push_back(run ? &*verification.subProgramFiles[k] : nullptr);
  }
}

}  // namespace

Verification verifyDownload(const std::shared_ptr<InstallRun>& run, CDownLoadImpl& driver,
                            const std::string& downloadPath) {
  InstallSession& w = run->session();
  const CConfigure& configure = run->configure();
  run->onWindow([](window::RunWindow& wnd) { wnd.setShortcutHintText(); });
  // Cleared before the thread starts, so that it cannot meet a 1 left by an earlier run.
  // runInstallers sets it once the installer is running.
  w.verifyPhaseDone = 0;
  // The closure owns a share of the run, which keeps the run alive for as long as the thread needs
  // it.
  run->control().startThread([run] { VerifyProgressThread(*run); });

  Verification result;
  result.setup = platform::SealedProgram::load(downloadPath, &result.setupError);
  if (!result.setup) {
    LOG(INFO) << " Setup cannot be held for its check: " << std::strerror(result.setupError) << " " << downloadPath;
  }
  // The digest comes from the held bytes when there are any, so that MD5 and signature judge the
  // same content; the path is read only if holding failed.
  const auto checkMd5 = [&] {
    if (!result.setup) return driver.checkMD5(downloadPath, configure.Md5, configure.Md5_extra, configure.Software_version);
    return driver.checkMD5Digest(downloadPath, platform::md5Hex(*result.setup), configure.Md5, configure.Md5_extra,
                                 configure.Software_version);
  };
  // A configuration loaded from configure.xml skips the comparison and counts as passed, so it
  // cannot cause an MD5 alert.
  result.md5Ok = configure.loadSource == CConfigure::kSourceConfigureXml || checkMd5() == 1;
  if (!result.md5Ok) {
    // The maker is told below and the run goes on: the signature decides.
    LOG(INFO) << " MD5 mismatch: the file's digest is not the published " << logging::serverText(configure.Md5)
              << (configure.Md5_extra.empty() ? "" : " nor " + logging::serverText(configure.Md5_extra));
  }
  std::uint32_t trustStatus = 0;
  // A setup that could not be held counts as unsigned. The status then stays 0, and the failure
  // text below is chosen by the missing setup instead.
  result.signatureOk = result.setup && FuntionImpl::VerifyEmbeddedSignature(*result.setup, &trustStatus);
  for (std::size_t k = 0; k < w.subPrograms.size(); ++k) {
    const auto entry = w.subPrograms.listedEntry(k);
    std::optional<platform::SealedProgram> file;
    if (entry && !entry->path.empty()) file = platform::SealedProgram::load(entry->path);
    const bool trusted = file && FuntionImpl::VerifyEmbeddedSignature(*file);
    // Both lists grow on every pass, even for an entry that is absent or has no path, because
    // trustedSubPrograms looks them up by index.
    result.subProgramsTrusted.push_back(trusted);
    result.subProgramFiles.push_back(std::move(file));
  }
  // The alert goes out before the signature failure ends the run. A wrong MD5 with a good
  // signature passes true and false, and the run continues.
  if (!result.md5Ok || !result.signatureOk) {
    const AlertSender& send = run->services().sendAlert;
    const int downloaderId = w.Downloader_id;
    if (send) {
      send(downloaderId, configure.loadSource, !result.md5Ok, !result.signatureOk);
    } else {
      sendVerificationAlert(downloaderId, configure.loadSource, !result.md5Ok, !result.signatureOk);
    }
  }
  if (!result.signatureOk) {
    RunFailure& failure = run->failure();
    failure.setStep("signature");
    failure.setUrl(w.currentUrl());
    failure.setError(result.setup ? platform::trustStatusText(trustStatus) : "the download could not be opened");
    failRun(*run, kSignatureFailed);
    return result;
  }
  run->sendEvent("DownloaderInfo00", "DownloadSuccess001");
  run->sendEvent("DownloaderInfo", "BeginInstall001");
  run->sendEvent("Download", "4.DownFinsh", run->firstOrRetry());
  return result;
}

InstallerCommandLineInputs installerInputsFor(const InstallSession& w) {
  const CConfigure& configure = *w.configure;
  InstallerCommandLineInputs inputs;
  inputs.languageIndex = w.languageIndex;
  inputs.downloaderId = configure.Downloader_id;
  // When no private folder is available, the inputs keep their default temporary folder.
  inputs.softwareName = configure.Software_name;
  // The setup writes its log where no other user can plant a link for it to follow.
  if (std::string folder = platform::privateTemporaryFolder(); !folder.empty()) inputs.temporaryFolder = folder;
  inputs.localTime = localTimeNow();
  inputs.spTrackEnabled = w.spTrackEnabled;
  inputs.ownFileName = platform::ownExecutablePath().filename().string();
  return inputs;
}

int runInstallers(const std::shared_ptr<InstallRun>& run, const std::string& downloadPath,
                  const Verification& verification, std::uint32_t downloadEndTick) {
  InstallSession& w = run->session();
  const CConfigure& configure = run->configure();
  InstallerCommandLineInputs inputs = installerInputsFor(w);
  inputs.installDir = run->installDir().value_or("");
  const std::optional<std::string> commandLine = BuildInstallerCommandLine(inputs, run->services().events);
  LOG(INFO) << " [Download File Path]: " << downloadPath;
  LOG(INFO) << " [Start Install CmdLine]: " << commandLine.value_or("");
  run->sendEvent("Download", "5.ProgramInstall", run->firstOrRetry());
  // Only a setup whose signature held gets here; the bytes that were checked are started,
  // not whatever the file's name leads to by now.
  int startError = 0;
  // Requires signatureOk, which implies that the setup is held; InstallThreadFunc returns before
  // this call otherwise.
  std::optional<platform::ChildProcess> installer = RunInstaller(downloadPath, commandLine, &*verification.setup,
                                                                 &startError);
  // The counter is 0 because no waiting has taken place; the start error carries the reason.
  if (!installer) return failInstallation(*run, 0, startError);

  // The verify phase is closed before the install thread starts, so that the bar passes from one
  // progress thread to the other.
  w.verifyPhaseDone = 1;
  w.installPhaseDone = 0;
  run->control().startThread([run] { InstallProgressThread(*run); });
  const InstallerWait wait = WaitForInstaller(*installer, run->services().installerMaxWaits,
                                              run->services().installerWaitStep, &run->control().stopFlag());
  // Tested before the time-out because a stop also cuts the wait short, and would otherwise be
  // reported as an installer that took too long.
  if (run->stopped()) return kRunFailed;
  if (!wait.ended) return failInstallation(*run, wait.counter);

  SubProgramLists trusted;
  std::vector<const platform::SealedProgram*> startedFiles;
  trustedSubPrograms(w, verification, trusted, startedFiles);
  RunSubProgramInstallers(trusted, inputs.installDir, inputs.languageIndex, inputs.downloaderId, startedFiles);
  // Set only after the sub-programs' installers, so the install phase covers them too, and before
  // the bar is sent to 100.
  w.installPhaseDone = 1;
  LOG(INFO) << " Cmd Finished, nWaitSeconds: " << wait.counter;
  run->showProgress(100);
  run->sendEvent("DownloaderInfo00", "InstallFinish001");
  run->sendEvent("Download", "6.ProgramFinsh", run->firstOrRetry());
  OpenProductPage(run->labels(), w.languageIndex);
  window::WriteProductLanguage(configure.Downloader_id, w.languageIndex, configure.Software_name);
  endOfRunSteps(*run);
  // Copied now because the change runs later on the window thread, which then need not read the
  // session.
  const int needStart = w.NeedStart_flag;
  run->onWindow([needStart](window::RunWindow& wnd) { wnd.showFinishButtons(needStart); });

  const std::uint32_t installEndTick = tickCount();
  // Counted from the end of the downloads, so verification is included. For 95,000 ms, 1.583
  // minutes is cut to 1.58 and printed as 1.6.
  const double minutes = std::floor(static_cast<double>(installEndTick - downloadEndTick) / 1000.0 / 60.0 * 100) / 100;
  char minutesText[32];
  std::snprintf(minutesText, sizeof minutesText, "%.1f", minutes);
  LOG(INFO) << " Install Totally Take " << minutesText << " minutes And Send To Server";
  run->sendEvent("DownloaderInfo00", "InstalllProgramTime", minutesText);
  return 1;
}

}  // namespace install
