// corvane-fetch: the download engine on the command line, without the installer around
// it. Downloads a URL into a file with the engine's segmented transfer, resumable through
// the task-info file beside it, and optionally checks its MD5.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "download/download_impl.h"
#include "download/md5_text.h"
#include "fetch_options.h"
#include "log/log.h"
#include "progress_bar.h"

namespace {

constexpr int kExitMd5Mismatch = 5;
constexpr int kExitUsage = 64;

class FetchEventSink : public EventSink {
 public:
  explicit FetchEventSink(bool print) : print_(print) {}
  int sendEvent(const std::string& category, const std::string& action, const std::string& label, bool) override {
    if (print_) std::fprintf(stderr, "event: %s / %s / %s\n", category.c_str(), action.c_str(), label.c_str());
    return 0;
  }

 private:
  bool print_;
};

// The engine's log goes to the file asked for (the run's log file, with its cap), never to the
// terminal the bar draws on.
void setUpLog(const std::string& logFile) {
  logging::setStandardOutputCopy(false);
  if (!logFile.empty()) {
    logging::configure(logFile);
    return;
  }
  el::Configurations configuration;
  configuration.setToDefault();
  configuration.set(el::Level::Global, el::ConfigurationType::ToStandardOutput, "false");
  configuration.set(el::Level::Global, el::ConfigurationType::Enabled, "false");
  el::Loggers::reconfigureLogger("default", configuration);
}

int exitStatus(int result) {
  switch (result) {
    case CDownLoadImpl::kComplete: return 0;
    case CDownLoadImpl::kNetworkDown: return 2;
    case CDownLoadImpl::kStalled: return 3;
    case CDownLoadImpl::kCdnOverused: return 4;
    case CDownLoadImpl::kNotEnoughSpace: return 6;
    default: return 1;
  }
}

const char* resultText(int result) {
  switch (result) {
    case CDownLoadImpl::kComplete: return "done";
    case CDownLoadImpl::kNetworkDown: return "the network is down";
    case CDownLoadImpl::kStalled: return "no progress for 30 seconds";
    case CDownLoadImpl::kCdnOverused: return "the CDN needed too many requests";
    case CDownLoadImpl::kNotEnoughSpace: return "not enough space on the disk";
    default: return "the download failed";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto options = parseFetchOptions(argc, argv, error);
  if (!options) {
    std::fputs(kFetchUsage, error.empty() ? stdout : stderr);
    if (!error.empty()) std::fprintf(stderr, "corvane-fetch: %s\n", error.c_str());
    return error.empty() ? 0 : kExitUsage;
  }
  setUpLog(options->logFile);

  FetchEventSink events(options->events);
  CDownLoadImpl driver(events);
  std::unique_ptr<ProgressBar> bar;
  if (options->progress && isatty(STDERR_FILENO)) {
    bar = std::make_unique<ProgressBar>(stderr);
    driver.setProgressReceiver(bar.get());
  }
  const int result = driver.SuperDownloadFile(options->url, options->file, options->md5);
  if (bar) bar->finish();
  if (result != CDownLoadImpl::kComplete) {
    const char* text = driver.proxyRefused() ? "the proxy refused the connection" : resultText(result);
    std::fprintf(stderr, "corvane-fetch: %s (%d)\n", text, result);
    return exitStatus(result);
  }
  if (!options->md5.empty()) {
    const std::string digest = fileMd5Hex(options->file);
    if (!sameMd5Text(digest, options->md5)) {
      // Without the record that counts its bytes, the next run fetches the file again
      // instead of finding it complete and failing the same way for ever.
      std::error_code ignored;
      std::filesystem::remove(options->file + ".xml", ignored);
      std::fprintf(stderr, "corvane-fetch: MD5 %s, expected %s; the next run downloads the file again\n",
                   digest.c_str(), options->md5.c_str());
      return kExitMd5Mismatch;
    }
  }
  return 0;
}
