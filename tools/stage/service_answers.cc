/*
 * Turns a routed request into a Reply for the service it belongs to. serviceReply picks the answer
 * by service, and by path where one service has several. The update server and the download host
 * draw on the catalog and the files in the state, while the collectors give fixed answers whatever
 * the hit contains. Nothing is sent or changed here: the functions only read the state and the
 * request, and the caller sends the result.
 */
#include "stage/service_answers.h"

#include <cstdio>
#include <ctime>

#include "stage/downloader_document.h"
#include "stage/routing.h"

namespace stage {
namespace {

// A transparent 1x1 GIF, as the Universal Analytics collector answers a hit.
constexpr unsigned char kPixelGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0x21, 0xf9, 0x04,
                                       0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                       0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kOkJson = "{\"status\":200,\"message\":\"ok\"}";

Reply queryDownloaderReply(const StageState& state, const httplib::Request& request) {
  const std::string softwareId = request.get_param_value("SoftWareID");
  // A missing parameter is the client's error, 400; an id the catalog does not know is 404.
  if (softwareId.empty()) return errorReply(400, "SoftWareID is missing");
  const auto answer = state.catalog.downloader(softwareId, request.get_param_value("package_type"));
  if (!answer) return errorReply(404, "no downloader " + softwareId);
  const auto expand = [&state](const std::string& text) { return state.expand(text); };
  // The error page kind is the one answer sent as HTML; the others go out as XML. The status comes
  // from the catalog in both cases.
  const bool document = answer->kind != DownloaderAnswer::Kind::ErrorPage;
  return textReply(answer->status, downloaderAnswerText(*answer, expand),
                   document ? "text/xml; charset=utf-8" : "text/html; charset=utf-8");
}

Reply crossEndReply(const StageState& state, const httplib::Request& request) {
  const CrossEndAnswer answer = state.catalog.crossEnd(request.get_param_value("cross_end_id"));
  // A body given in the catalog is sent as it stands, and the status beside it is then not used.
  if (!answer.body.empty()) return textReply(200, answer.body, kJson);
  const char* message = answer.status == 200 ? "ok" : "invalid cross_end_id";
  // The HTTP status stays 200 even for a refusal; the catalog's status travels inside the JSON, as
  // in {"status":404,"message":"invalid cross_end_id"}.
  return textReply(200, "{\"status\":" + std::to_string(answer.status) + ",\"message\":\"" + message + "\"}", kJson);
}

Reply geolocationReply(const httplib::Request& request) {
  // The fields of a CSV geolocation answer; the caller reads the 2nd, the 6th and the last.
  return textReply(200, "success,Stageland,SL,ST,Stage Region,Stageville,00000,0.0000,0.0000,Etc/UTC,Stage ISP,"
                        "Stage Network,AS64496 Stage," + request.remote_addr);
}

constexpr std::time_t kLastModifiedBase = 1767225600;  // 2026-01-01
constexpr std::uint64_t kYear = 365 * 86400;

std::string httpDate(std::time_t time) {
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[64];
  // strftime takes day and month names from the C locale in force; HTTP wants the English ones,
  // which the default locale gives.
  std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &parts);
  return text;
}

}  // namespace

Reply downloadHostReply(const StageState& state, const ListenerInfo& listener, const httplib::Request& request) {
  // The order decides when a path is listed more than once: a redirect hides a download page, and
  // a page hides a file.
  if (const auto redirect = state.catalog.redirect(request.path)) {
    std::string location = state.expand(redirect->target);
    if (location.starts_with("/")) location = requestBase(listener, request) + location;
    return redirectReply(redirect->status, location);
  }
  if (const auto link = state.catalog.downloadPage(request.path)) {
    return textReply(200,
                     "<!DOCTYPE html>\n<html><head><title>Download</title></head><body>\n"
                     "<a class=\"download-button\" href=\"#\" data-dl-url='" + state.expand(*link) +
                         "'>Download now</a>\n</body></html>\n",
                     "text/html; charset=utf-8");
  }
  const auto file = state.findFile(request.path);
  if (!file) return errorReply(404, "no file " + request.path);
  Reply reply;
  reply.contentType = file->options.contentType;
  reply.body = file->body;
  // Lets sendReply honour "Range" for this body and check If-Range against the validators added
  // below.
  reply.byteRanges = true;
  // Validators as a web server gives them, from the body's version.
  const std::uint64_t tag = file->body->versionTag();
  char etag[32];
  // Always 16 hex digits inside quotes, the quotes being part of an ETag: a tag of 255 gives
  // "00000000000000ff".
  std::snprintf(etag, sizeof etag, "\"%016llx\"", static_cast<unsigned long long>(tag));
  reply.headers.emplace_back("ETag", etag);
  // The date comes from the version, not from a clock or file time, so the same body keeps the
  // same date. The remainder keeps it within one year of the base: a tag of 86400 gives one day
  // after it.
  reply.headers.emplace_back("Last-Modified", httpDate(kLastModifiedBase + static_cast<std::time_t>(tag % kYear)));
  if (!file->options.cfCacheStatus.empty()) reply.headers.emplace_back("CF-Cache-Status", file->options.cfCacheStatus);
  if (!file->options.cfRay.empty()) reply.headers.emplace_back("CF-RAY", file->options.cfRay);
  return reply;
}

Reply serviceReply(const StageState& state, const ListenerInfo& listener, Service service,
                   const httplib::Request& request) {
  switch (service) {
    case Service::UpdateServer:
      // Any update server path other than /queryDownloader gets the cross-end answer, so a path
      // added to the routing table needs its own case here.
      return request.path == "/queryDownloader" ? queryDownloaderReply(state, request) : crossEndReply(state, request);
    case Service::DownloadHost:
      return downloadHostReply(state, listener, request);
    case Service::GaCollect:
      // Built from both ends of the array because the image contains zero bytes, at which a C
      // string would stop.
      return textReply(200, std::string(std::begin(kPixelGif), std::end(kPixelGif)), "image/gif");
    case Service::Ga4Collect: {
      // The body stays null, so sendReply sets no Content-Type, as fits a 204.
      Reply reply;
      reply.status = 204;
      return reply;
    }
    case Service::AlertCollector:
    case Service::DataCollector:
    case Service::FeedbackService:
      return textReply(200, kOkJson, kJson);
    case Service::LogServer:
      if (request.path == "/downloads/service/softwarelog.txt") {
        // The caller takes the whole text as the base URL: no line end.
        return textReply(200, state.serviceBaseUrl(Service::LogServer, listener.options.tls));
      }
      // /QueryTools, /QueryDownloader and /ReportLog share the plain "ok". This /QueryDownloader
      // differs from the update server's path only in its capital Q.
      return textReply(200, request.path == "/QueryUser" ? "20001" : "ok");
    case Service::Geolocation:
      return geolocationReply(request);
  }
  // Reached only for a value without a case. Having no default label lets the compiler warn when a
  // new service is not handled.
  return errorReply(500);
}

}  // namespace stage
