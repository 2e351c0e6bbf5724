/*
 * Settles the one URL for the main download. chooseDownloadUrl lets checkRemotePath pick from the
 * configured list, and under WOW64 it asks for the header of a 64-bit link and passes the status
 * to urlAfter64BitProbe, which keeps or replaces the link.
 */
#include "install/download_url.h"

#include "config/configure.h"
#include "download/libcurl_tool.h"
#include "download/url_choice.h"
#include "install/install_run.h"
#include "log/log.h"
#include "log/server_text.h"
#include "net/url_for_log.h"

namespace install {
namespace {

constexpr int kFirstServerUrl = 1;
constexpr long kNotFound = 404;

}  // namespace

std::string urlAfter64BitProbe(const InstallRun& run, const std::string& url, long httpStatus) {
  // A status other than 404 keeps the link, so a probe that leaves the status at its initial 0
  // changes nothing.
  if (httpStatus != kNotFound) return url;
  std::string changed = url;
  const std::string downloadUrl = run.labels().textOr("Download_url");
  const std::string extraDownloadUrl = run.labels().textOr("Extra_download_url");
  if (!isCdnUrl(downloadUrl)) {
    changed = downloadUrl;
  } else if (!isCdnUrl(extraDownloadUrl)) {
    changed = extraDownloadUrl;
  }
  // A label equal to the failed link counts as no change, and no event is sent.
  if (changed != url) {
    LOG(INFO) << " UrlUsed change to: " << logging::serverText(net::urlForLog(changed));
    run.sendEvent("Download", "64PC32Link");
  }
  return changed;
}

std::string chooseDownloadUrl(const InstallRun& run) {
  CConfigure& configure = run.configure();
  const std::string pageLink = getDownloadPageLink(configure, run.services().downloadTimings);
  // This appends to the session's own configuration, so the link stays in the list after the call.
  if (!pageLink.empty()) configure.directUrlList.push_back(pageLink);
  std::string url = checkRemotePath(configure.directUrlList, kFirstServerUrl, configure.Software_name);
  if (run.wow64() && url.find("_64.exe") != std::string::npos) {
    CLibcurlTool probe(nullptr, run.services().downloadTimings);
    std::string header;
    long status = 0;
    const CURLcode result = probe.getHttpHeader(url, header, status);
    LOG(INFO) << " Curl check 64Bit link, http code is " << status << ", curl code is " << result;
    url = urlAfter64BitProbe(run, url, status);
  }
  return url;
}

}  // namespace install
