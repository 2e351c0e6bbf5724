// What the download driver reports progress to: the installer window, or the terminal of
// the command-line front end. Called on the driver's thread.
#pragma once

#include <cstdint>

class DownloadProgressReceiver {
 public:
  virtual ~DownloadProgressReceiver() = default;
  virtual void OnDownloadProgress(std::int64_t done, std::int64_t total) = 0;
};
