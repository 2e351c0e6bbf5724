#include "install/product_download.h"

#include "config/configure.h"
#include "download/download_impl.h"
#include "install/install_run.h"
#include "log/log.h"
#include "log/server_text.h"
#include "net/url_for_log.h"
#include "platform/checked_folder.h"
#include "session/install_session.h"
#include "steps/installer_invocation.h"
#include "window/run_paths.h"

namespace install {
namespace {

constexpr int kAttempts = 4;
constexpr int kSubProgramAttempts = 3;

std::string toolKitLabel(const InstallRun& run) { return run.session().subPrograms.size() == 0 ? "2" : "0"; }

// A sub-program's file is named by the server (the end of its URL): it must stay a plain file
// in the package folder.
bool isSafeSubProgramPath(const InstallRun& run, const std::string& path) {
  const std::string folder = run.session().downloadFolder + window::kSeparator;
  return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
         isPlainFileName(std::string_view(path).substr(folder.size()));
}

}  // namespace

void downloadProductInstaller(const InstallRun& run, CDownLoadImpl& driver, const std::string& downloadPath,
                              MainDownload& download) {
  const CConfigure& configure = run.configure();
  // Only the update server's answer names the size of the file it names.
  driver.setExpectedSize(configure.loadSource == CConfigure::kSourceServer ? configure.Filesize : 0);
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    run.sendEvent("Download", "IsToolKit", toolKitLabel(run));
    download.code = driver.SuperDownloadFile(download.url, downloadPath, configure.Md5);
    download.proxyRefused = driver.proxyRefused();
    download.failure = driver.lastTransferFailure();
    if (run.stopped()) return;
    if (download.code == CDownLoadImpl::kComplete) {
      if (attempt > 1) {
        LOG(INFO) << "Success\xEF\xBC\x8CThe Retry Frequency is: " << attempt - 1;
        run.sendEvent("Download", "4.DownFinsh", "AutoRetry");
      }
      break;
    }
    // Another try would not find more room, or would only send the login again: the loop
    // ends here, and says how many retries it made as when it ends after the last one.
    const bool hopeless = download.code == CDownLoadImpl::kNotEnoughSpace || download.proxyRefused;
    LOG(INFO) << " The Retry Frequency is: " << attempt - 1;
    if (hopeless || attempt == kAttempts) break;
    run.sendEvent("Download", "3.Downloading...", "AutoRetry");
  }
  if (download.code != CDownLoadImpl::kCdnOverused) return;

  std::string other;
  for (const std::string& candidate : configure.directUrlList) {
    if (candidate != download.url) {
      other = candidate;
      break;
    }
  }
  if (other.empty()) return;
  (void)platform::removeCheckedFile(window::taskInfoPath(downloadPath));
  LOG(INFO) << " Use New Url: " << logging::serverText(net::urlForLog(other));
  download.url = other;
  download.cdn = isCdnUrl(other);
  run.sendEvent("Download", "3.Downloading...", run.firstOrRetry());
  run.session().setCurrentUrl(other);
  run.sendEvent("Download", "IsToolKit", toolKitLabel(run));
  download.code = driver.SuperDownloadFile(other, downloadPath, configure.Md5);
  download.proxyRefused = driver.proxyRefused();
  download.failure = driver.lastTransferFailure();
}

void downloadSubPrograms(const InstallRun& run, CDownLoadImpl& driver) {
  InstallSession& w = run.session();
  driver.setExpectedSize(0);
  const std::size_t count = w.subPrograms.size();
  for (std::size_t i = 0; i < count; ++i) {
    ++w.subProgramIndex;
    for (int look = 0; look < run.services().subProgramUrlTries; ++look) {
      const auto entry = w.subPrograms.listedEntry(i);
      if (entry && !entry->url.empty()) break;
      if (!run.control().sleepFor(run.services().subProgramUrlStep)) return;
    }
    for (int attempt = 0; attempt < kSubProgramAttempts; ++attempt) {
      LOG(INFO) << " SubProgram Info: " << i << "/" << count << ", " << attempt << "/3";
      run.sendEvent("Download", "IsToolKit", "1");
      const auto entry = w.subPrograms.listedEntry(i);
      if (!entry) {
        LOG(INFO) << " SubProgram no url: " << i << "/" << count << ", " << attempt << "/3";
      } else if (!entry->url.empty() && !entry->path.empty()) {
        if (!isSafeSubProgramPath(run, entry->path)) {
          LOG(INFO) << " SubProgram refused, its file name could leave the folder: " << entry->path;
          break;
        }
        const int result = driver.SuperDownloadFile(entry->url, entry->path, "");
        if (run.stopped()) return;
        if (result == CDownLoadImpl::kComplete) break;
        LOG(INFO) << " SubProgram Download Fail: " << result << ", " << i << "/" << count << ", " << attempt << "/3";
      } else {
        LOG(INFO) << " SubProgram url no length: " << i << "/" << count << ", " << attempt << "/3";
      }
    }
  }
}

}  // namespace install
