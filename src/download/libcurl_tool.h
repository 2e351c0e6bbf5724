// CLibcurlTool: one libcurl easy handle and every HTTP operation of the installer: the
// ranged transfer of a download segment, the header probe, page and text GETs, the form
// POST, and the log line for a libcurl result. A tool is used by one thread at a time;
// options set by one operation stay in force for the next unless it sets them again.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "download/download_timings.h"
#include "download/file_version.h"
#include "download/multi_transfer.h"
#include "download/transfer_target.h"

class CurlShare;
class HostRequestRate;
class TransferErrors;

// What the answer to a ranged request must match: the first byte asked for and the
// file's length. A 200 answer starts at byte 0, so it fits only a range that starts there.
struct ExpectedRange {
  std::int64_t from = 0;
  std::int64_t contentLength = 0;
  // The answer being read: its status and whether it named its range.
  int status = 0;
  bool rangeNamed = false;
  // Raised on a whole file sent for a range that starts later; may be null.
  std::atomic<bool>* rangesIgnored = nullptr;
  // Told where the answer ends when it names a shorter range or a shorter body; may be null.
  ReceivePacer* pacer = nullptr;
  // The version the request asked for in If-Range (none when its validator is empty), told
  // when the answer shows another one; may be null.
  FileVersion* version = nullptr;
  std::string ifRange{};
  // Of the answer being read: its validator, first byte and body length (-1: not named).
  std::string etag{};
  std::string lastModified{};
  std::int64_t first = -1;
  std::int64_t bodyLength = -1;
  // Where the refusals are logged (folded); straight to the log when null.
  TransferErrors* errors = nullptr;
  // Why the answer was refused as none of this file's bytes, for the run's summary; empty
  // while it is not, and for a whole file sent in place of a range (the download goes on as
  // one stream then).
  std::string refusal{};
};

class CLibcurlTool {
 public:
  // Room for the header blocks of a redirect chain; a normal block never comes near it.
  static constexpr std::size_t kHeaderBufferSize = 65536;
  static constexpr const char* kUserAgentHeader =
      "User-Agent:Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
      "Chrome/62.0.3202.75 Safari/537.36";

  // With a share, connections, TLS sessions and names are reused across tools.
  explicit CLibcurlTool(CurlShare* share = nullptr, const DownloadTimings& timings = {});
  CLibcurlTool(const CLibcurlTool&) = delete;
  CLibcurlTool& operator=(const CLibcurlTool&) = delete;
  ~CLibcurlTool();

  // Requests bytes from..to (inclusive; servers clamp an end past the file) and writes
  // them into the target's segment, and on into the next ones of its run. Synchronous;
  // ends when the range is through, the run was cut short, the target's abort flag is
  // raised, or nothing arrived for the request time limit.
  CURLcode httpDownloadContent(const std::string& url, std::int64_t from, std::int64_t to,
                               std::int64_t contentLength, TransferTarget* target);
  // libcurl's body and header callbacks of httpDownloadContent. The body callback holds a
  // segment's bytes back and writes them in batches (writeHeldBytes), steps to the next
  // segment under the target's write mutex, and stops at the run's last segment.
  static std::size_t downloadFunc(char* data, std::size_t size, std::size_t count, void* target);
  // Writes the bytes the target holds back and moves its segment's DownloadedPos past them;
  // false (logged) when the file took fewer. httpDownloadContent calls it as a request ends.
  static bool writeHeldBytes(TransferTarget& target);
  // Refuses (0) an answer whose range starts elsewhere or whose total differs, and a whole
  // file sent for a range that starts later.
  static std::size_t HeaderCallback(char* line, std::size_t size, std::size_t count, void* expectedRange);

  // The header blocks of every response of the redirect chain, cut to fit
  // kHeaderBufferSize, and the status of the last response. Without followRedirects the
  // chain is the one answer, and whoever asked follows its Location.
  CURLcode getHttpHeader(const std::string& url, std::string& header, long& httpCode, bool followRedirects = true);
  // Bytes first..last (inclusive) of url with one ranged GET that follows no redirect: at
  // most that many bytes, and in `startsAt` the file offset of the first (0 when the server
  // sent the whole file), in `total` the file's length the answer names (-1: none). Only
  // a 200 or 206 answer gives bytes.
  CURLcode getRange(const std::string& url, std::int64_t first, std::int64_t last, std::string& bytes,
                    std::int64_t& startsAt, std::int64_t& total);
  // The body, cut to bufferSize - 1 bytes.
  CURLcode getPageContent(const std::string& url, std::string& page, std::size_t bufferSize);
  // The body, whatever the result; errors are logged only when asked.
  CURLcode getUrlContent(const std::string& url, std::string& text, bool logErrors);
  // Opens a connection (TLS included) to url's server with a HEAD that follows no redirect,
  // so that the connection waits in the share's cache for this tool's next request. Bounded
  // by the connect time limit; ends at once when abort is raised. Logs nothing: it only saves
  // the next request its handshakes.
  CURLcode warmConnection(const std::string& url, const std::atomic<bool>* abort);
  // Form POST on a handle of its own; a CA file replaces the trusted roots. 2 without a handle.
  static CURLcode postData(const std::string& url, const std::string& body, std::string& response,
                           const std::optional<std::string>& caFile);

  // Every later request of this tool opens a connection of its own instead of taking an
  // idle one from the share.
  void setFreshConnection();
  // Connections the last operation had to open (0 when it reused one).
  long newConnections() const;
  // The proxy's answer to the last operation's CONNECT; 0 without a tunnel.
  long proxyConnectCode() const;

  // Logs the text of a libcurl result; always 1.
  static int figureError(CURLcode code);
  // Where the failed requests of this tool are logged and remembered; none: straight to the
  // log. Must outlive the tool's operations.
  void setTransferErrors(TransferErrors* errors) { errors_ = errors; }
  // The bound every request of this tool waits for; none: unbounded. Must outlive the tool.
  void setRequestRate(HostRequestRate* rate) { rate_ = rate; }

 private:
  // TLS verification against the configured roots; the result of the VERIFYPEER option.
  static CURLcode applyTlsVerification(CURL* handle, const std::optional<std::string>& caFile);
  CURLcode prepareTextFetch(const std::string& url, std::string* sink);
  // Moves the target to the next segment of its run, when it continues the stream.
  static bool advanceRun(TransferTarget& target);
  static void logWriteError(const TransferTarget& target, std::size_t tried, std::size_t written,
                            bool diskFailed);
  // libcurl's progress callback of httpDownloadContent: writes the bytes held back longer
  // than the target allows, even while nothing arrives; non-zero ends the request.
  static int transferProgress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  // Runs the handle's request until it ends or abort is raised (then
  // CURLE_ABORTED_BY_CALLBACK), checking the flag every few milliseconds.
  CURLcode performUntilAborted(const std::atomic<bool>* abort);
  // The transfer, as curl_easy_perform would run it, with its socket handed to the pacer.
  CURLcode performPaced(ReceivePacer& pacer);
  // libcurl's text for the result and a line naming the URL and the HTTP status or error.
  void reportFailure(const std::string& url, CURLcode code);

  CURL* handle_;
  // Where ranged transfers and warm-ups run, step by step.
  MultiHandle multi_;
  DownloadTimings timings_;
  TransferErrors* errors_ = nullptr;
  HostRequestRate* rate_ = nullptr;
};

// The log text of a libcurl result code, with its leading blank.
std::string curlErrorText(int code);
