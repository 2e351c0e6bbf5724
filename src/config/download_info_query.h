// What the query for the <Downloader> document needs from outside the record: the GET of
// the engine, the WOW64 answer, the installer's own folder (for the "cv_downloader.cfg"
// marker), where the timing event goes and a clock; plus the pure parts of the query (server
// choice, URL, cutting the document out of an answer). Any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "telemetry/event_sink.h"

inline constexpr const char* kDownloaderMarkerFile = "cv_downloader.cfg";

// The ids the query names; the asynchronous thread copies them under the record's loading
// lock so that its query never reads the record while the install thread fills it.
struct DownloadInfoQueryIds {
  int languageId = 0;
  int downloaderId = 0;
  int siteId = 0;
};

struct DownloadInfoQuery {
  // GET: the transfer's result code (0 = done) and the body whatever the HTTP status.
  std::function<int(const std::string& url, std::string& body)> fetch;
  bool wow64 = false;
  std::filesystem::path programFolder;
  EventSink* events = nullptr;
  std::function<std::int64_t()> tickMs;  // empty: a monotonic clock
  std::optional<DownloadInfoQueryIds> ids;  // empty: read from the record
};

// Sites whose users are served from the China update server.
bool isChinaSiteId(int siteId);

// True when "cv_downloader.cfg" lies in the folder (any content). It chooses a server,
// never the scheme.
bool hasDownloaderMarker(const std::filesystem::path& programFolder);

struct DownloadInfoUrl {
  std::string url;
  const char* logLabel;  // "cn" or "com"
};

// The marker: the update server; a China site: the China update server; otherwise the update
// server. HTTPS unless the build was made for plain HTTP (settings::updateQueryScheme); the
// hosts are settings.
DownloadInfoUrl downloadInfoUrl(const DownloadInfoQueryIds& ids, bool wow64, bool marker);

// From the first "<Downloader>" to the first "</Downloader>" after it, both included;
// absent when either is missing.
std::optional<std::string_view> cutDownloaderDocument(std::string_view body);
