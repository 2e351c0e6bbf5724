// Which URL a run downloads the product installer from: the download page's direct link
// added to the configured list, the first non-CDN URL of the list, and on a 64-bit system a
// "_64.exe" link that answers 404 replaced by a configure.xml URL. Install thread.
#pragma once

#include <string>

namespace install {

class InstallRun;

std::string chooseDownloadUrl(const InstallRun& run);

// The 64-bit link check alone: for a 404 the Download_url label, else the
// Extra_download_url label, when not a CDN URL; `url` otherwise.
std::string urlAfter64BitProbe(const InstallRun& run, const std::string& url, long httpStatus);

}  // namespace install
