/*
 * Settles which loader fills the product record, by means of a started flag and the record's
 * loading lock.
 */
#include "config/configure_loading.h"

#include "log/log.h"

int completeConfigureForInstall(CConfigure& configure, std::atomic<bool>& installStarted,
                                const std::function<void()>& queryAndParse, const ConfigureLabels& labels) {
  // Set before waiting for the lock: an asynchronous answer that gets the lock later gives up,
  // while one already being parsed finishes first and its record is used.
  installStarted = true;
  auto lock = configure.lockForLoading();
  if (configure.loadState != CConfigure::kLoaded) queryAndParse();
  if (configure.loadState != CConfigure::kLoaded) configure.loadFromConfigureLabels(labels);
  if (configure.loadState == CConfigure::kLoaded) configure.printContent();
  return configure.loadState;
}

bool parseAsyncAnswerUnlessInstallStarted(CConfigure& configure, const std::atomic<bool>& installStarted,
                                          const std::function<void()>& parse) {
  auto lock = configure.lockForLoading();
  if (installStarted) {
    LOG(INFO) << " GetDownloaderInfo(Async) abandon";
    return false;
  }
  parse();
  return true;
}
