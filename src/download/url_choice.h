// Which URL the installer downloads from: the URL choice over the configured list and the
// direct link found on the download page. Called on the install thread.
#pragma once

#include <string>
#include <vector>

#include "download/download_timings.h"

class CConfigure;

// Mode 1: the first URL that is not a CDN URL; empty when none fits. The CDN counter of
// the product (softwareName) is only logged.
std::string checkRemotePath(std::vector<std::string> urls, int mode, const std::string& softwareName);

// The "data-dl-url='...'" link of the page named by Cnet_download_url, when that link
// answers a header probe; empty otherwise.
std::string getDownloadPageLink(const CConfigure& configure, const DownloadTimings& timings = {});
