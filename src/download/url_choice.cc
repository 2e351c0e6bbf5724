/*
 * Picks a download URL in two independent ways. One walks the configured list for the first URL
 * off the CDN; the other fetches a page, cuts a link out of its text and probes it. Both report
 * failure as an empty string.
 */
#include "download/url_choice.h"

#include "config/configure.h"
#include "download/libcurl_tool.h"
#include "download/request_counter.h"
#include "log/log.h"
#include "log/server_text.h"
#include "net/url_for_log.h"

namespace {

constexpr std::size_t kPageBufferSize = 200000;
constexpr std::string_view kLinkMarker = "data-dl-url='";

}  // namespace

std::string checkRemotePath(std::vector<std::string> urls, int mode, const std::string& softwareName) {
  LOG(INFO) << " isForbidCDN: " << (isForbidCDN(softwareName) ? 1 : 0);
  if (mode == 1) {
    for (const std::string& url : urls) {
      if (isCdnUrl(url)) continue;
      LOG(INFO) << " UrlUsed: " << logging::serverText(net::urlForLog(url));
      return url;
    }
  }
  // Reached when the mode is not 1 or the list holds nothing but CDN URLs, or nothing at all.
  LOG(INFO) << " checkRemotePath fail: " << -1;
  return {};
}

std::string getDownloadPageLink(const CConfigure& configure, const DownloadTimings& timings) {
  if (configure.Cnet_download_url.empty()) return {};
  std::string page;
  {
    CLibcurlTool tool(nullptr, timings);
    tool.getPageContent(configure.Cnet_download_url, page, kPageBufferSize);
  }
  if (page.empty()) return {};
  const std::size_t marker = page.find(kLinkMarker);
  if (marker == std::string::npos) return {};
  const std::size_t begin = marker + kLinkMarker.size();
  const std::size_t end = page.find('\'', begin);
  // With the marker at 100 the link starts at 113, after its 13 characters; without a closing
  // quote it runs to the end of the page.
  const std::string link = page.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  if (link.empty()) return {};
  CLibcurlTool probe(nullptr, timings);
  std::string header;
  long httpCode = 0;
  if (probe.getHttpHeader(link, header, httpCode) != CURLE_OK) return {};
  return link;
}
