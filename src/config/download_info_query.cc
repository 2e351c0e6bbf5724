/*
 * Builds the URL of the downloader query from three ids and two flags, and cuts the wanted
 * document out of the body that comes back. The marker's presence is passed in as a flag, so the
 * URL builder does no file check itself.
 */
#include "config/download_info_query.h"

#include <array>
#include <cstdio>

#include "settings/settings.h"

namespace {

constexpr std::string_view kDocumentStart = "<Downloader>";
constexpr std::string_view kDocumentEnd = "</Downloader>";

}  // namespace

bool isChinaSiteId(int siteId) {
  constexpr std::array kChinaSites{118, 127, 133, 54, 93, 290};
  for (int id : kChinaSites)
    if (id == siteId) return true;
  return false;
}

bool hasDownloaderMarker(const std::filesystem::path& programFolder) {
  // With the error_code overload a folder that cannot be examined gives false instead of throwing.
  std::error_code error;
  return std::filesystem::exists(programFolder / kDownloaderMarkerFile, error);
}

DownloadInfoUrl downloadInfoUrl(const DownloadInfoQueryIds& ids, bool wow64, bool marker) {
  using settings::Setting;
  // The marker only picks the server: a file anyone can drop beside the program must not
  // take TLS away from the answer that names the program to run.
  std::string base = settings::updateQueryScheme();
  // Stays "cn" in the marker branch too, although that branch uses the same host setting as "com".
  const char* label = "cn";
  if (marker) {
    base += settings::value(Setting::UpdateServer);
  } else if (isChinaSiteId(ids.siteId)) {
    base += settings::value(Setting::ChinaUpdateServer);
  } else {
    base += settings::value(Setting::UpdateServer);
    label = "com";
  }
  char query[512];
  std::snprintf(query, sizeof query, "/queryDownloader?LanguageId=%d&SoftWareID=%d&SiteID=%d%s", ids.languageId,
                ids.downloaderId, ids.siteId, wow64 ? "&package_type=2" : "");
  return {base + query, label};
}

std::optional<std::string_view> cutDownloaderDocument(std::string_view body) {
  const std::size_t start = body.find(kDocumentStart);
  if (start == std::string_view::npos) return std::nullopt;
  // Searching after the start tag skips an earlier stray end tag. The result views body's memory,
  // so body must outlive it.
  const std::size_t end = body.find(kDocumentEnd, start + kDocumentStart.size());
  if (end == std::string_view::npos) return std::nullopt;
  return body.substr(start, end + kDocumentEnd.size() - start);
}
