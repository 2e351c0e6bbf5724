// What the stage answers: the update server's downloader entries and cross-end ids, the
// download host's files, redirects and download pages, and canned answers that replace a
// service's own for a path. Filled by the API, the catalog file and the control endpoint
// while requests are served; every member is thread-safe.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "stage/body_source.h"
#include "stage/stage_options.h"

namespace stage {

using NameValues = std::vector<std::pair<std::string, std::string>>;

struct FileOptions {
  std::string contentType = "application/octet-stream";
  std::string cfCacheStatus;  // "CF-Cache-Status" when not empty
  std::string cfRay;          // "CF-RAY" when not empty, e.g. "8f1e2d3c4b5a6978-FRA"
};

struct ServedFile {
  std::shared_ptr<const BodySource> body;
  FileOptions options;
};

struct DownloaderAnswer {
  enum class Kind {
    Document,   // the <Downloader> document
    ErrorPage,  // an HTML error page, no document
    BrokenXml,  // "<Downloader>" ... "</Downloader>" that is not well-formed
    Truncated,  // "<Downloader>" without its end tag
  };
  Kind kind = Kind::Document;
  int status = 200;
  NameValues elements;  // children of <Downloader>, in this order; values may hold placeholders
  std::string before;   // text before the document
  std::string after;    // text after it
};

struct CrossEndAnswer {
  int status = 200;  // the "status" member of the JSON answer
  std::string body;  // when not empty, sent instead of the JSON object
};

struct CannedAnswer {
  int status = 200;
  std::string body;  // may hold placeholders
  std::string contentType = "text/plain; charset=utf-8";
  std::optional<Service> service;  // only for requests routed to this service
};

struct Redirect {
  std::string target;  // a path on the same listener, or an absolute URL; may hold placeholders
  int status = 302;
};

// URL paths of files, redirects, pages and answers are kept with one leading "/".
std::string urlPath(std::string_view name);

class Catalog {
 public:
  void addFile(std::string_view name, ServedFile file);
  std::optional<ServedFile> file(std::string_view path) const;

  void addRedirect(std::string_view path, Redirect redirect);
  void removeRedirect(std::string_view path);
  std::optional<Redirect> redirect(std::string_view path) const;

  // A page holding data-dl-url='link'.
  void addDownloadPage(std::string_view path, std::string link);
  std::optional<std::string> downloadPage(std::string_view path) const;

  // Keyed by "SoftWareID" or "SoftWareID/package_type"; the latter wins when both match.
  void setDownloader(std::string key, DownloaderAnswer answer);
  std::optional<DownloaderAnswer> downloader(const std::string& softwareId, const std::string& packageType) const;

  // Keyed by the cross-end id, or "*" for any id.
  void setCrossEnd(std::string id, CrossEndAnswer answer);
  CrossEndAnswer crossEnd(const std::string& id) const;

  void setAnswer(std::string_view path, CannedAnswer answer);
  // The service answers that path on its own again.
  void removeAnswer(std::string_view path);
  std::optional<CannedAnswer> answer(std::string_view path, std::optional<Service> service) const;

 private:
  template <typename Map>
  static std::optional<typename Map::mapped_type> lookup(const Map& map, std::string_view key);

  mutable std::mutex mutex_;
  std::map<std::string, ServedFile, std::less<>> files_;
  std::map<std::string, Redirect, std::less<>> redirects_;
  std::map<std::string, std::string, std::less<>> pages_;
  std::map<std::string, DownloaderAnswer, std::less<>> downloaders_;
  std::map<std::string, CrossEndAnswer, std::less<>> crossEnds_;
  std::map<std::string, CannedAnswer, std::less<>> answers_;
};

}  // namespace stage
