#include "install/run_end.h"

#include <cstring>

#include "config/configure.h"
#include "download/request_counter.h"
#include "install/install_run.h"
#include "log/log.h"
#include "tables/message_kind.h"
#include "window/run_window.h"

namespace install {

void enableCloseButton(const InstallRun& run) {
  run.onWindow([](window::RunWindow& w) { w.enableCloseButton(); });
}

void closeRun(const InstallRun& run) {
  run.onWindow([](window::RunWindow& w) { w.endRun(); });
}

void endOfRunSteps(const InstallRun& run) {
  enableCloseButton(run);
  closeRun(run);
}

void ShowFailurePage(const InstallRun& run) {
  run.sendEvent("Download", "8.DownFail", run.firstOrRetry());
  run.onWindow([](window::RunWindow& w) { w.showFailurePage(); });
}

int failureBoxKind(int code, bool proxyRefused) {
  switch (code) {
    case -1:
      return proxyRefused ? tables::MSG_PROXY_REFUSED : tables::MSG_URL_FAILED;
    case -2:
      return tables::MSG_INTERNET_FAILED;
    case -3:
    case -4:
      return tables::MSG_INTERNET_TIMEOUT;
    case -6:
      return tables::MSG_NO_ENOUGH_SPACE;
    case kSignatureFailed:
      return tables::MSG_VERIFY_FAILED;
    default:
      return 0;
  }
}

const char* downloadFailureText(int code) {
  switch (code) {
    case -2:
      return "the network went down";
    case -3:
      return "the download stalled";
    case -4:
      return "the CDN needed too many requests";
    case -6:
      return "the disk is full";
    default:
      return "";
  }
}

namespace {

bool listedDownloadResult(int code) { return code <= -1 && code >= -4; }

}  // namespace

std::string downloaderFailedLabel(int code) {
  return listedDownloadResult(code) || code == kSignatureFailed ? std::to_string(code) : "Unknown";
}

std::string downErrorCodeLabel(int code) { return "error" + std::to_string(listedDownloadResult(code) ? code : -1); }

const char* downErrorDetailLabel(int code) { return code == -6 ? "DiskFull" : nullptr; }

void sendDownloadErrorEvents(const InstallRun& run, int code) {
  run.sendEvent("Other", "DownErrorCode", downErrorCodeLabel(code));
  if (const char* detail = downErrorDetailLabel(code)) run.sendEvent("Other", "DownErrorDetail", detail);
}

int failRun(const InstallRun& run, int code, bool proxyRefused) {
  const int box = failureBoxKind(code, proxyRefused);
  if (box == 0) {
    run.sendEvent("DownloaderInfo00", "DownloaderFailed", "Unknown");
    run.failure().write();
    return kRunFailed;
  }
  // The summary goes first: the user may leave the box up, or end the program from it.
  run.failure().setShown(box);
  run.failure().write();
  run.sendEvent("DownloaderInfo00", "DownloaderFailed", downloaderFailedLabel(code));
  if (code == -4) addRequestTooMuchTimes(run.configure().Software_name);
  run.showMessageBox(box);
  enableCloseButton(run);
  ShowFailurePage(run);
  closeRun(run);
  return kRunFailed;
}

int failStorage(const InstallRun& run, const std::string& detail) {
  LOG(INFO) << " Download folder cannot be created: " << detail;
  return failLocalFiles(run, detail, tables::MSG_FILES_FAILED);
}

int failLocalFiles(const InstallRun& run, const std::string& detail, int box) {
  run.sendEvent("DownloaderInfo00", "DownloaderFailed", "Unknown");
  run.failure().setShown(box);
  run.failure().write();
  run.showMessageBox(box, detail);
  enableCloseButton(run);
  ShowFailurePage(run);
  closeRun(run);
  return kRunFailed;
}

int failInstallation(const InstallRun& run, int counter, int startError) {
  LOG(INFO) << " Cmd nWaitSeconds timed out: " << counter;
  run.sendEvent("DownloaderInfo", "InstallFailed");
  ShowFailurePage(run);
  run.failure().setStep("installation");
  const std::string why = startError == 0 ? std::string() : std::string(" (") + std::strerror(startError) + ")";
  run.failure().setError(counter == 0 ? "the setup did not start" + why
                                      : "the setup did not end after " + std::to_string(counter) + " waits");
  run.failure().setShown(tables::MSG_INSTALL_TIMEOUT);
  run.failure().write();
  run.showMessageBox(tables::MSG_INSTALL_TIMEOUT);
  closeRun(run);
  return kRunFailed;
}

}  // namespace install
