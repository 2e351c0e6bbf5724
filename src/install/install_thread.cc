/*
 * Runs the stages in order on one thread and turns their outcome into the return code. The
 * configuration comes first because the URL, the file name and the mode depend on it. After the
 * downloads, trouble with the local files is ruled out before the transfer's own result is judged,
 * so that the user is told the nearer cause. Each failure found here records its step and error in
 * the run's RunFailure before a fail function is called, while a stop returns without recording
 * one. Installer mode then passes the Verification from verifyDownload on to runInstallers.
 */
#include "install/install_thread.h"

#include <cmath>

#include "config/configure.h"
#include "config/configure_loading.h"
#include "config/download_info_query.h"
#include "download/download_impl.h"
#include "download/tick_count.h"
#include "install/download_files.h"
#include "install/download_plausibility.h"
#include "install/download_time_bucket.h"
#include "install/download_url.h"
#include "install/install_run.h"
#include "install/installation.h"
#include "install/local_files.h"
#include "install/product_download.h"
#include "install/run_end.h"
#include "log/log.h"
#include "log/server_text.h"
#include "platform/checked_folder.h"
#include "platform/file_system.h"
#include "platform/own_executable.h"
#include "platform/path_limits.h"
#include "platform/proxy_settings.h"
#include "system/proxy_config_log.h"
#include "session/install_session.h"
#include "tables/message_kind.h"
#include "window/product_language.h"
#include "window/run_paths.h"
#include "steps/installer_invocation.h"
#include "steps/libcurl_text_fetch.h"

namespace install {
namespace {

// Step 3: the server's document unless the record is loaded, else configure.xml.
void completeConfiguration(const InstallRun& run) {
  CConfigure& configure = run.configure();
  DownloadInfoQuery query;
  query.fetch = libcurlTextFetch(false);
  query.wow64 = run.wow64();
  query.programFolder = platform::ownExecutablePath().parent_path();
  query.events = run.services().events;
  // The callback uses the query by reference, so it has to be called before this function returns.
  // It fetches before it parses, since the parser works on what the fetch brought.
  completeConfigureForInstall(
      configure, run.session().installStarted,
      [&] {
        configure.getDownloadInfoXml(true, query);
        configure.parseDownloadInfoXml();
      },
      run.labels());
}

// Step 9: the time of the start and the URL choice, cut to two decimals.
void logChoiceTime(std::uint32_t start, std::uint32_t chosen, const std::string& url) {
  // The subtraction is unsigned, so the difference stays right if the 32-bit tick count wraps once
  // between the two readings.
  const double milliseconds = std::floor(static_cast<double>(chosen - start) * 100) / 100;
  LOG(INFO) << " Speed-Test Totally Take " << milliseconds << " ms";
  FuntionImpl::GetIEProxyConfig();
  // Which proxy the download's requests really take (variables first, then the desktop's).
  LOG(INFO) << " Proxy used: " << platform::describeForLog(platform::requestProxy(url));
}

// Steps 18 and 19.
void reportDownloadTime(const InstallRun& run, std::uint32_t chosen, std::uint32_t downloaded, bool cdn) {
  // Milliseconds are cut to whole seconds first: 25,400 ms becomes 25 and is reported as [21~30s],
  // and anything under a second as 0s.
  const std::string bucket = downloadTimeBucket((downloaded - chosen) / 1000);
  LOG(INFO) << " Download Totally Takes about " << bucket << " And Send To Server";
  run.sendEvent("DownloadTime", cdn ? "CDN" : "Server", bucket);
}

// Step 21.
int finishPackage(const InstallRun& run) {
  // The shares of the downloads end at 80, so the bar is taken to its end here.
  run.showProgress(100);
  const CConfigure& configure = run.configure();
  window::WriteProductLanguage(configure.Downloader_id, run.session().languageIndex, configure.Software_name);
  endOfRunSteps(run);
  LOG(INFO) << "APP DownloaderSucceed";
  return 1;
}

}  // namespace

int InstallThreadFunc(const std::shared_ptr<InstallRun>& runPointer) {
  const InstallRun& run = *runPointer;
  InstallSession& w = run.session();

  // A. Start and configuration.
  const std::uint32_t startTick = tickCount();
  run.sendEvent("DownloaderInfo", "BeginDownload001");
  // OnDownloadProgress picks the bar's share by this index, so it has to be back at the main file
  // before the first download reports.
  w.subProgramIndex = 0;
  completeConfiguration(run);
  CConfigure& configure = run.configure();
  const std::string extraUrlLabel = run.labels().textOr("Extra_download_url");
  const std::string softwareNameLabel = run.labels().textOr("Software_name");
  const auto tempFolder = window::GetDownloadTempFolder(extraUrlLabel, softwareNameLabel);
  // Both folders are required in either mode, although each mode saves to just one of them.
  if (!tempFolder || w.downloadFolder.empty()) {
    const std::string problem = storageProblem(extraUrlLabel, softwareNameLabel);
    run.failure().setStep("download folder");
    run.failure().setError(problem);
    return failStorage(run, problem);
  }

  // B. URL choice.
  MainDownload download;
  download.url = chooseDownloadUrl(run);
  // verifyDownload reads the URL back from the session when it has a failed signature to report.
  w.setCurrentUrl(download.url);
  const std::uint32_t chosenTick = tickCount();
  logChoiceTime(startTick, chosenTick, download.url);
  // Choosing a URL can involve network requests, so a stop may have come in the meantime; nothing
  // local has been removed yet.
  if (run.stopped()) return kRunFailed;

  // C. Local files.
  const bool installerMode = window::isInstallerMode(configure.Extra_download_url);
  const std::string fileName = window::GetDownloadFileName(extraUrlLabel, configure.Software_version);
  // The version and the product name come from the server: a name that could leave its
  // folder (the download's, or the setup log's) is not downloaded.
  const bool fileNameUsable = isPlainFileName(fileName);
  // Package mode starts no setup and so has no setup log, which is why the product name matters in
  // installer mode only. The zeroed time will do, because the check is about the name.
  const bool productNameUsable =
      !installerMode || isPlainFileName(installerLogName(configure.Software_name, std::tm{}));
  const bool usableName = fileNameUsable && productNameUsable;
  const char* refusal = !fileNameUsable ? "the file name could leave its folder"
                                        : "the product name could leave the setup log's folder";
  const std::string downloadPath = window::downloadPath(installerMode, *tempFolder, w.downloadFolder, fileName);
  // The task-info file's is the longest path of the download.
  if (const std::string problem = platform::pathLengthProblem(window::taskInfoPath(downloadPath)); !problem.empty()) {
    LOG(INFO) << " [Error]: the download path is too long: " << problem;
    run.failure().setStep("download path");
    run.failure().setError("the download path is too long: " + problem);
    return failLocalFiles(run, "the download path is too long: " + problem, tables::MSG_FILES_FAILED);
  }
  // With an unusable name the path could point outside its folder, and the removal would then hit
  // a file that is not the download's.
  if (usableName) removeStaleDownload(downloadPath, configure);
  // Held from here on, so that its removal during the downloads is noticed.
  std::string fileLeaf;
  const auto heldFolder = platform::CheckedFolder::openParentOf(downloadPath, fileLeaf);
  CDownLoadImpl driver(*run.services().events, run.services().downloadTimings);
  // The driver receives plain pointers to the run and to its stop flag, so the caller's shared
  // pointer has to keep the run alive until this function returns.
  driver.setProgressReceiver(runPointer.get());
  driver.setStopFlag(&run.control().stopFlag());
  if (configure.loadSource == CConfigure::kSourceConfigureXml) {
    LOG(INFO) << " Configure Load From File, clearAppData Before Download! ";
    clearAppData(extraUrlLabel, run.labels().textOr("Software_name"), configure.Software_version);
  }
  download.cdn = isCdnUrl(download.url);
  run.sendEvent("Download", "3.Downloading...", run.firstOrRetry());

  // D and E. The downloads.
  if (usableName) {
    downloadProductInstaller(run, driver, downloadPath, download);
  } else {
    LOG(INFO) << " Download refused, " << refusal << ": "
              << logging::serverText(fileNameUsable ? configure.Software_name : fileName);
    // A refusal takes the same route as a failed transfer, so the outcome stage below reports it
    // with the refusal text.
    download.code = CDownLoadImpl::kFailed;
  }
  // Sub-programs are attempted even when the main file failed or was refused; the main result is
  // judged afterwards.
  downloadSubPrograms(run, driver);
  driver.flushRepeatedLines();
  if (run.stopped()) return kRunFailed;
  std::optional<LocalFilesProblem> filesProblem;
  if (heldFolder) {
    // The callback makes the folder again in the way that suits the mode: the temporary folder in
    // installer mode, the chosen download folder in package mode.
    filesProblem = removedDownloadFolder(*heldFolder, [&] {
      if (installerMode) (void)window::GetDownloadTempFolder(extraUrlLabel, softwareNameLabel);
      else (void)platform::createFolders(w.downloadFolder);
    });
  }
  // A failure without transfer details may come from the disk, so the path is examined. The name
  // test keeps out a refused download, which also has kFailed and no details but never tried to
  // write.
  if (!filesProblem && usableName && download.code == CDownLoadImpl::kFailed && !download.failure) {
    filesProblem = unwritableDownload(downloadPath);
  }
  if (filesProblem) {
    run.failure().setStep("download");
    run.failure().setUrl(download.url);
    run.failure().setError(filesProblem->error);
    return failLocalFiles(run, filesProblem->detail, tables::MSG_FILES_FAILED);
  }

  // F. Download time.
  const std::uint32_t downloadedTick = tickCount();
  reportDownloadTime(run, chosenTick, downloadedTick, download.cdn);

  // G. Outcome. A page served in place of the program (a captive portal's login) is a
  // connection problem for the user to fix, and is not kept for the next try.
  const bool webPage = download.code == CDownLoadImpl::kComplete && !isPlausibleDownload(downloadPath, configure.Filesize);
  if (webPage) {
    removeDownloadAndTaskInfo(downloadPath);
    // Changing the code sends the page into the failure branch below, which would otherwise be
    // skipped for a completed transfer.
    download.code = CDownLoadImpl::kFailed;
  }
  if (download.code != CDownLoadImpl::kComplete) {
    RunFailure& failure = run.failure();
    failure.setStep("download");
    failure.setUrl(download.url);
    // For a web page the transfer itself succeeded, so there is no transfer failure to record.
    if (!webPage) failure.setTransferFailure(download.failure);
    // The order matters because a refusal, a web page and a plain failure can all carry kFailed;
    // the specific reasons are tried before the general text.
    failure.setError(!usableName ? refusal
                     : webPage   ? "a web page came in place of the program"
                                 : downloadFailureText(download.code));
    sendDownloadErrorEvents(run, download.code);
    return failRun(run, download.code, download.proxyRefused);
  }
  if (!installerMode) return finishPackage(run);

  // H and I.
  const Verification verification = verifyDownload(runPointer, driver, downloadPath);
  // verifyDownload has already shown and recorded a bad signature, so calling failRun here would
  // report it twice.
  if (!verification.signatureOk || run.stopped()) return kRunFailed;
  return runInstallers(runPointer, downloadPath, verification, downloadedTick);
}

}  // namespace install
