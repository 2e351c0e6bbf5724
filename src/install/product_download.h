// The downloads of a run: the product installer with up to four attempts and, after a CDN
// that needed too many requests, one more attempt on another URL of the list; then the
// sub-programs, each waited for until its URL is known and tried three times. Install thread.
#pragma once

#include <optional>
#include <string>

#include "download/transfer_errors.h"

class CDownLoadImpl;

namespace install {

class InstallRun;

struct MainDownload {
  std::string url;  // the URL in use; replaced when the run switched URLs
  bool cdn = false;
  int code = 0;     // the last SuperDownloadFile result
  bool proxyRefused = false;  // whether the proxy refused to connect in the last one
  std::optional<TransferFailure> failure;  // how its last failed request failed
};

// Attempts 1 to 4 of `download.url`, then the switch after -4. `download.code` tells the end.
void downloadProductInstaller(const InstallRun& run, CDownLoadImpl& driver, const std::string& downloadPath,
                              MainDownload& download);

// Every sub-program in order; a failed one is logged and passed over.
void downloadSubPrograms(const InstallRun& run, CDownLoadImpl& driver);

}  // namespace install
