#include "download/libcurl_tool.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "download/curl_share.h"
#include "download/header_text.h"
#include "download/host_request_rate.h"
#include "download/multi_transfer.h"
#include "download/transfer_errors.h"
#include "log/log.h"
#include "log/server_text.h"
#include "platform/receive_low_water.h"
#include "platform/tls_roots.h"
#include "net/request_policy.h"
#include "settings/settings.h"

namespace {

// Fewer, larger reads from a plain socket (over TLS libcurl hands the body on per record).
constexpr long kReceiveBufferSize = 256 * 1024;
// A worker's bytes reach the file in writes of this size, at a segment's end, or once the
// first of them waited the target's longest hold.
constexpr std::size_t kWriteBatchBytes = 256 * 1024;
constexpr long kMaxRedirects = 5;
// Idle connections a shared cache keeps: libcurl's default of 5 would close most of the
// ten workers' connections as soon as they are returned.
constexpr long kSharedIdleConnections = 32;
constexpr long kPostConnectTimeoutSeconds = 8;
constexpr long kPostTimeoutSeconds = 10;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// Texts fetched here (documents, pages, headers) are small: a runaway answer ends the transfer
// instead of taking the installer's memory.
constexpr std::size_t kMaxTextBytes = 4 * 1024 * 1024;

std::size_t appendText(char* data, std::size_t size, std::size_t count, void* text) {
  auto* sink = static_cast<std::string*>(text);
  if (sink->size() + size * count > kMaxTextBytes) return 0;
  sink->append(data, size * count);
  return size * count;
}

void cutTo(std::string& text, std::size_t bufferSize) {
  if (bufferSize == 0) text.clear();
  else if (text.size() > bufferSize - 1) text.resize(bufferSize - 1);
}

// The last offset a segment may write: its EndPos, but never at or past the file's end
// (the last segment's EndPos is the length itself).
std::int64_t lastWritableOffset(const DownloadTask& task) {
  return std::min(task.EndPos, task.ContentLength - 1);
}

// Bytes of a whole-file stream that the segment already holds, from where the stream is.
std::int64_t bytesToPassBy(const TransferTarget& target, const DownloadTask& task, std::int64_t lastByte) {
  if (target.run == nullptr || !target.run->wholeFile) return 0;
  const std::int64_t written = task.DownloadedPos == task.EndPos ? lastByte + 1 : task.DownloadedPos.load();
  return written - target.position;
}

// Why an answer's bytes were refused, as the run's summary names it.
constexpr const char* kOtherLength = "an answer for a file of another length";
constexpr const char* kOtherRange = "an answer for other bytes than those asked";
constexpr const char* kRangeNotNamed = "an answer that does not name its range";

// Requests ended on purpose, in place of libcurl's text for how they ended.
constexpr const char* kStoppedLine = " Request ended: the download stops";
constexpr const char* kRunSplitLine = " Request ended: an idle worker took the rest of its run";

// Whole seconds of silence that end a ranged request (libcurl counts in seconds).
long silenceLimitSeconds(const DownloadTimings& timings) {
  return std::max<long>(1, static_cast<long>((timings.requestTimeout.count() + 999) / 1000));
}

}  // namespace

CLibcurlTool::CLibcurlTool(CurlShare* share, const DownloadTimings& timings)
    : handle_(curl_easy_init()), multi_(kSharedIdleConnections), timings_(timings) {
  if (handle_ != nullptr && share != nullptr && share->handle() != nullptr) {
    curl_easy_setopt(handle_, CURLOPT_SHARE, share->handle());
    curl_easy_setopt(handle_, CURLOPT_MAXCONNECTS, kSharedIdleConnections);
  }
}

CLibcurlTool::~CLibcurlTool() {
  if (handle_ != nullptr) curl_easy_cleanup(handle_);
}

CURLcode CLibcurlTool::applyTlsVerification(CURL* handle, const std::optional<std::string>& caFile) {
  const CURLcode result = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  if (result != CURLE_OK) return result;
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  const std::string roots = caFile ? *caFile : platform::tlsRootsFile();
  if (!roots.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, roots.c_str());
  return CURLE_OK;
}

CURLcode CLibcurlTool::httpDownloadContent(const std::string& url, std::int64_t from, std::int64_t to,
                                           std::int64_t contentLength, TransferTarget* target) {
  if (handle_ == nullptr) return CURLE_FAILED_INIT;
  const std::string range = std::to_string(from) + "-" + std::to_string(to);
  // A stalled segment asks for the same range again and again: folded like its errors.
  writeRepeatable(errors_, " Request Range: (" + std::to_string(target->task->TaskId) + ", " +
                               std::to_string(to - from) + ") " + range);

  // A redirect cycle or a host answering in tiny pieces must not turn into a request storm.
  if (rate_ != nullptr && !rate_->waitTurn(url, target->abort)) return CURLE_ABORTED_BY_CALLBACK;
  HeaderList headers(curl_slist_append(nullptr, kUserAgentHeader));
  ExpectedRange expected{from, contentLength};
  if (target->version != nullptr) {
    expected.version = target->version;
    expected.ifRange = ifRangeValue(target->version->validator);
    // The bytes asked for belong with those already written only while the file is the same.
    if (!expected.ifRange.empty()) curl_slist_append(headers.get(), ("If-Range: " + expected.ifRange).c_str());
  }
  target->position = from;
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle_, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Headers are matched as HTTP/1.1 spells them; an error page is never file data.
  curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle_, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle_, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &CLibcurlTool::downloadFunc);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, target);
  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &CLibcurlTool::HeaderCallback);
  expected.rangesIgnored = target->rangesIgnored;
  expected.errors = errors_;
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(handle_, CURLOPT_HEADER, 0L);
  // A run may stream for minutes: no limit on the whole request, only on silence.
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, 0L);
  curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, silenceLimitSeconds(timings_));
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timings_.connectTimeout.count()));
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle_, CURLOPT_XFERINFOFUNCTION, &CLibcurlTool::transferProgress);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, target);
  CURLcode result = applyTlsVerification(handle_, std::nullopt);
  net::PolicedRequest request(handle_, url);
  // The socket gathers the body in bulk between two wake-ups of this thread.
  const std::int64_t responseEnd = contentLength > 0 ? std::min(to + 1, contentLength) : to + 1;
  ReceivePacer pacer(&platform::setReceiveLowWater, responseEnd);
  expected.pacer = &pacer;
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &expected);
  target->pacer = &pacer;
  if (result == CURLE_OK) {
    result = performPaced(pacer);
    request.performed();
  }
  target->pacer = nullptr;
  // Whatever ended the request, the bytes it brought are the file's.
  if (!writeHeldBytes(*target) && result == CURLE_OK) result = CURLE_WRITE_ERROR;
  // A batch the progress callback failed to write ended the request as a failed write.
  if (target->writeFailed && result == CURLE_ABORTED_BY_CALLBACK) result = CURLE_WRITE_ERROR;
  // The other operations of this handle neither watch a target nor the silence.
  curl_easy_setopt(handle_, CURLOPT_NOPROGRESS, 1L);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, nullptr);
  curl_easy_setopt(handle_, CURLOPT_LOW_SPEED_TIME, 0L);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, nullptr);  // `expected` ends here
  // A request ended on purpose (the download stops, its run was split) failed at nothing.
  bool endedOnPurpose = result == CURLE_ABORTED_BY_CALLBACK;
  if (result == CURLE_WRITE_ERROR && !target->writeFailed && target->run != nullptr &&
      target->writeMutex != nullptr) {
    std::lock_guard lock(*target->writeMutex);  // the controller cuts runs under it
    endedOnPurpose = target->run->cutShort;
  }
  if (endedOnPurpose) {
    // Not a failure of libcurl's: said as what it is.
    writeRepeatable(errors_, result == CURLE_ABORTED_BY_CALLBACK ? kStoppedLine : kRunSplitLine);
  } else if (!expected.refusal.empty() && result == CURLE_WRITE_ERROR) {
    reportRefusedAnswer(errors_, url, expected.refusal);
  } else if (result != CURLE_OK) {
    reportFailure(url, result);
  }
  return result;
}

std::size_t CLibcurlTool::downloadFunc(char* data, std::size_t size, std::size_t count, void* opaque) {
  auto* target = static_cast<TransferTarget*>(opaque);
  const std::size_t received = size * count;
  std::size_t consumed = 0;
  bool runEnded = false;
  // libcurl hands the body on in pieces of 16 KiB at most. Written one by one, ten workers
  // queue for the file (the file system takes its lock for every write, and a waiting
  // writer spins); so a segment's bytes are held back and written in batches, one writer at
  // a time. The segment being filled is this request's alone (a split takes only segments
  // after it); stepping to the next one takes the pool's lock, as the controller may have
  // cut it off. A batch never spans two segments.
  while (consumed < received) {
    DownloadTask& task = *target->task;
    const std::int64_t lastByte = lastWritableOffset(task);
    if (const std::int64_t skip = bytesToPassBy(*target, task, lastByte); skip > 0) {
      const std::size_t passed = std::min<std::size_t>(received - consumed, static_cast<std::size_t>(skip));
      consumed += passed;
      target->position += static_cast<std::int64_t>(passed);
      if (target->passedBy != nullptr) *target->passedBy += static_cast<std::int64_t>(passed);
      continue;
    }
    const std::int64_t room = lastByte - target->position + 1;
    if (room <= 0) {
      std::lock_guard lock(*target->writeMutex);
      if (!advanceRun(*target)) {
        runEnded = target->run != nullptr && target->run->cutShort;
        break;
      }
      continue;
    }
    const std::size_t wanted = std::min<std::size_t>(received - consumed, static_cast<std::size_t>(room));
    const auto now = std::chrono::steady_clock::now();
    if (target->held.empty()) {
      // One allocation per request: a batch and the piece that fills it.
      target->held.reserve(kWriteBatchBytes + CURL_MAX_WRITE_SIZE);
      target->heldSince = now;
    }
    target->held.insert(target->held.end(), data + consumed, data + consumed + wanted);
    consumed += wanted;
    target->position += static_cast<std::int64_t>(wanted);
    const bool due =
        target->held.size() >= kWriteBatchBytes || target->position > lastByte || target->heldTooLong(now);
    if (due && !writeHeldBytes(*target)) return 0;
  }
  // Bytes past the run's end: the transfer ends here (the disk did not fail).
  if (consumed != received && !runEnded) logWriteError(*target, received, consumed, false);
  if (consumed == received && target->pacer != nullptr) {
    target->pacer->afterBody(std::chrono::steady_clock::now(), received, target->position);
  }
  return consumed;
}

bool CLibcurlTool::writeHeldBytes(TransferTarget& target) {
  if (target.held.empty()) return true;
  DownloadTask& task = *target.task;
  const std::int64_t from = target.position - static_cast<std::int64_t>(target.held.size());
  std::size_t written = 0;
  {
    std::lock_guard lock(*target.writeMutex);
    written = target.file->writeAt(from, target.held.data(), target.held.size());
  }
  const bool whole = written == target.held.size();
  const std::size_t tried = target.held.size();
  target.held.clear();
  // DownloadedPos says how far the segment is written; EndPos only once its last byte
  // is. A non-last segment that stops just before its last byte stays one short, so the
  // next request fetches that byte instead of the segment passing as complete.
  const std::int64_t end = from + static_cast<std::int64_t>(written);
  if (end > lastWritableOffset(task)) task.DownloadedPos = task.EndPos;
  else if (end == task.EndPos) task.DownloadedPos = task.EndPos - 1;
  else if (end > task.DownloadedPos) task.DownloadedPos = end;
  if (!whole) {
    // What was not written is asked for again from where the segment stands.
    target.position = end;
    target.writeFailed = true;
    logWriteError(target, tried, written, true);
  }
  return whole;
}

void CLibcurlTool::logWriteError(const TransferTarget& target, std::size_t tried, std::size_t written,
                                 bool diskFailed) {
  // A failing disk fails every write after the first: one line, the rest only counted.
  if (diskFailed && target.writeErrors != nullptr && target.writeErrors->fetch_add(1) > 0) return;
  const DownloadTask& task = *target.task;
  LOG(INFO) << " Thread: " << task.TaskId << " Write Error. Task id：" << task.TaskId
            << " Download to:" << task.DownloadedPos.load() << " Receive:" << tried << " Write:" << written
            << " Task EndPos:" << task.EndPos;
}

bool CLibcurlTool::advanceRun(TransferTarget& target) {
  TaskRun* run = target.run;
  if (run == nullptr || run->current >= run->last) return false;
  DownloadTask& next = run->segment(run->current + 1);
  // Only a segment that starts where the bytes go on continues the stream; a whole-file
  // stream passes by what a segment already holds instead.
  if (next.StartPos != target.position) return false;
  if (!run->wholeFile && next.DownloadedPos != target.position) return false;
  ++run->current;
  target.task = &next;
  return true;
}

CURLcode CLibcurlTool::warmConnection(const std::string& url, const std::atomic<bool>* abort) {
  if (handle_ == nullptr) return CURLE_FAILED_INIT;
  std::string discarded;
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle_, CURLOPT_HEADER, 0L);
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timings_.connectTimeout.count()));
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timings_.connectTimeout.count()));
  CURLcode result = prepareTextFetch(url, &discarded);
  // Where a redirect leads is the probe's to find out, one request at a time.
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
  // A connection of its own even when the probe's is back already: that one is taken.
  curl_easy_setopt(handle_, CURLOPT_FRESH_CONNECT, 1L);
  if (result == CURLE_OK) {
    net::PolicedRequest request(handle_, url);
    result = performUntilAborted(abort);
    request.performed();
  }
  curl_easy_setopt(handle_, CURLOPT_FRESH_CONNECT, 0L);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
  return result;
}

CURLcode CLibcurlTool::performUntilAborted(const std::atomic<bool>* abort) {
  // A finished download stops the warm-ups still waiting for an answer: libcurl's own
  // transfer loop would notice only at its next progress call, up to a second later, and
  // the download would end that much later. Polled here, the flag is seen at once.
  constexpr int kAbortCheckMs = 10;
  MultiTransfer transfer(multi_.get(), handle_);
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  while (abort == nullptr || !abort->load()) {
    if (!transfer.step(result)) break;
    transfer.wait(kAbortCheckMs);
  }
  return result;
}

CURLcode CLibcurlTool::performPaced(ReceivePacer& pacer) {
  // As curl_easy_perform waits: at most a second, so that the progress call comes.
  constexpr int kLongestWaitMs = 1000;
  MultiTransfer transfer(multi_.get(), handle_);
  CURLcode result = CURLE_OK;
  while (transfer.step(result)) {
    if (pacer.usable()) pacer.useSocket(static_cast<std::intptr_t>(transfer.readSocket()));
    transfer.wait(kLongestWaitMs);
  }
  // An answer that ended before the end the pacer knew leaves a mark that would hold back
  // the next answer on the connection until the silence rule ends it.
  if (result == CURLE_OK) pacer.finish();
  return result;
}

int CLibcurlTool::transferProgress(void* opaque, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* target = static_cast<TransferTarget*>(opaque);
  // libcurl calls in here at least once a second, also while the server sends nothing: the
  // bytes held back when it fell silent reach the file (and the progress) then, not only
  // when the next byte comes or the request ends. A failed write ends the request, as the
  // stream's position no longer matches the segment's.
  const auto now = std::chrono::steady_clock::now();
  if (target->heldTooLong(now) && !writeHeldBytes(*target)) return 1;
  if (target->pacer != nullptr) target->pacer->whileWaiting(now);
  return target->abort != nullptr && target->abort->load() ? 1 : 0;
}

namespace {

// The answer's validator, chosen as the probe chooses it: its ETag, else its Last-Modified.
const std::string& answerValidator(const ExpectedRange& expected) {
  return expected.etag.empty() ? expected.lastModified : expected.etag;
}

// At the end of a successful answer's header block: whether it shows another version of
// the file than the one asked for in If-Range. A 200 to If-Range means exactly that, unless
// it names the same validator (a server that ignores ranges); any answer naming another
// validator shows it too.
bool showsAnotherVersion(const ExpectedRange& expected) {
  if (expected.version == nullptr || expected.ifRange.empty()) return false;
  const std::string& seen = answerValidator(expected);
  return seen != expected.ifRange && (expected.status == 200 || !seen.empty());
}

}  // namespace

std::size_t CLibcurlTool::HeaderCallback(char* line, std::size_t size, std::size_t count, void* expectedRange) {
  const std::size_t length = size * count;
  if (line == nullptr || expectedRange == nullptr) return length;
  auto& expected = *static_cast<ExpectedRange*>(expectedRange);
  const std::string text(line, length);
  // The server's line goes to the log cut and escaped, and through the folding of retries.
  auto refuse = [&expected, &text](const std::string& why, const char* refusal) {
    writeRepeatable(expected.errors, why + logging::serverText(text));
    if (refusal != nullptr) expected.refusal = refusal;
    return std::size_t{0};
  };
  if (const int status = responseStatus(text); status != 0) {
    expected.status = status;
    expected.rangeNamed = false;
    expected.etag.clear();
    expected.lastModified.clear();
    expected.first = -1;
    expected.bodyLength = -1;
  }
  // With If-Range, a whole file may be the file's new version: the block's end decides.
  const bool askedIfRange = expected.version != nullptr && !expected.ifRange.empty();
  if (expected.status == 200 && expected.from > 0 && !askedIfRange) {
    if (expected.rangesIgnored != nullptr) *expected.rangesIgnored = true;
    return refuse(" HeaderCallback error3: the range from " + std::to_string(expected.from) + " was ignored: ",
                  nullptr);
  }
  // The blank line ends a header block: a partial answer that never said which bytes it
  // carries cannot be placed in the file, nor can any other success for a later range.
  if (text == "\r\n" || text == "\n") {
    const bool success = expected.status >= 200 && expected.status < 300;
    if (success && showsAnotherVersion(expected)) {
      LOG(INFO) << " The file changed on the server: " << logging::serverText(expected.ifRange) << " -> "
                << logging::serverText(answerValidator(expected));
      expected.version->markChanged(answerValidator(expected));
      return 0;
    }
    if (success && expected.status == 200 && expected.from > 0) {
      LOG(INFO) << " HeaderCallback error3: the range from " << expected.from << " was ignored";
      if (expected.rangesIgnored != nullptr) *expected.rangesIgnored = true;
      return 0;
    }
    if (success && !expected.rangeNamed && (expected.status == 206 || expected.from > 0)) {
      writeRepeatable(expected.errors, " HeaderCallback error2: a " + std::to_string(expected.status) +
                                           " answer without Content-Range");
      expected.refusal = kRangeNotNamed;
      return 0;
    }
    // The answer ends where its body does, even when its range names more: the socket's
    // mark must never wait for bytes that will not come.
    if (success && expected.pacer != nullptr && expected.bodyLength >= 0) {
      const std::int64_t start = expected.rangeNamed ? expected.first : 0;
      // A length no file has (a hostile host) names no end.
      if (expected.bodyLength <= std::numeric_limits<std::int64_t>::max() - start) {
        expected.pacer->endsAt(start + expected.bodyLength);
      }
    }
    return length;
  }
  if (const auto etag = headerValue(text, "ETag")) expected.etag = std::string(*etag);
  if (const auto modified = headerValue(text, "Last-Modified")) expected.lastModified = std::string(*modified);
  if (const auto body = headerValue(text, "Content-Length")) expected.bodyLength = parseLeadingInt64(*body);
  // A whole file of another length than the probe found is another file: none of its bytes
  // belongs in this one.
  if (expected.status == 200) {
    if (const auto size = headerValue(text, "Content-Length");
        size && parseLeadingInt64(*size) != expected.contentLength) {
      return refuse(" HeaderCallback error1: " + std::to_string(expected.contentLength) + " != ", kOtherLength);
    }
  }
  const auto value = headerValue(text, "Content-Range");
  if (!value) return length;
  expected.rangeNamed = true;
  const auto range = parseContentRange(*value);
  if (!range || value->find('/') == std::string_view::npos) return refuse(" HeaderCallback error2: ", kRangeNotNamed);
  if (range->total != expected.contentLength) {
    return refuse(" HeaderCallback error1: " + std::to_string(expected.contentLength) + " != ", kOtherLength);
  }
  if (range->first != expected.from) {
    return refuse(" HeaderCallback error3: the range from " + std::to_string(expected.from) + " was answered with: ",
                  kOtherRange);
  }
  expected.first = range->first;
  // A server may send less than asked; the connection goes back to the pool after it.
  const bool endNamed = range->last >= range->first && range->last < std::numeric_limits<std::int64_t>::max();
  if (expected.pacer != nullptr && endNamed) {
    expected.pacer->endsAt(range->last + 1);
  }
  return length;
}

CURLcode CLibcurlTool::prepareTextFetch(const std::string& url, std::string* sink) {
  curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle_, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &appendText);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, sink);
  return applyTlsVerification(handle_, std::nullopt);
}

CURLcode CLibcurlTool::getHttpHeader(const std::string& url, std::string& header, long& httpCode,
                                     bool followRedirects) {
  header.clear();
  if (handle_ == nullptr) return CURLE_FAILED_INIT;
  if (rate_ != nullptr) rate_->waitTurn(url);
  std::string received;
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(handle_, CURLOPT_HEADER, 1L);
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timings_.probeTimeout.count()));
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timings_.connectTimeout.count()));
  if (const CURLcode tls = prepareTextFetch(url, &received); tls != CURLE_OK) {
    reportFailure(url, tls);
    return tls;
  }
  if (!followRedirects) curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
  net::PolicedRequest request(handle_, url);
  const CURLcode result = curl_easy_perform(handle_);
  request.performed();
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &httpCode);
  header = std::move(received);
  cutTo(header, kHeaderBufferSize);
  if (result != CURLE_OK) reportFailure(url, result);
  return result;
}

namespace {

// The body of a ranged GET, kept up to `most` bytes; the transfer ends once it has them.
struct RangeSink {
  std::string bytes;
  std::size_t most = 0;
  std::string headers;
};

std::size_t keepRangeBody(char* data, std::size_t size, std::size_t count, void* opaque) {
  auto* sink = static_cast<RangeSink*>(opaque);
  const std::size_t taken = std::min(size * count, sink->most - sink->bytes.size());
  sink->bytes.append(data, taken);
  return taken == size * count && sink->bytes.size() < sink->most ? taken : 0;
}

std::size_t keepRangeHeader(char* data, std::size_t size, std::size_t count, void* opaque) {
  auto* sink = static_cast<RangeSink*>(opaque);
  if (sink->headers.size() + size * count <= CLibcurlTool::kHeaderBufferSize) sink->headers.append(data, size * count);
  return size * count;
}

}  // namespace

CURLcode CLibcurlTool::getRange(const std::string& url, std::int64_t first, std::int64_t last, std::string& bytes,
                                std::int64_t& startsAt, std::int64_t& total) {
  bytes.clear();
  startsAt = 0;
  total = -1;
  if (handle_ == nullptr || last < first) return CURLE_FAILED_INIT;
  if (rate_ != nullptr) rate_->waitTurn(url);
  RangeSink sink;
  sink.most = static_cast<std::size_t>(last - first + 1);
  const std::string range = std::to_string(first) + "-" + std::to_string(last);
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(handle_, CURLOPT_HEADER, 0L);
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timings_.probeTimeout.count()));
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timings_.connectTimeout.count()));
  CURLcode result = prepareTextFetch(url, nullptr);
  curl_easy_setopt(handle_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle_, CURLOPT_RANGE, range.c_str());
  curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &keepRangeBody);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, &keepRangeHeader);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &sink);
  if (result == CURLE_OK) {
    net::PolicedRequest request(handle_, url);
    result = curl_easy_perform(handle_);
    request.performed();
  }
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_setopt(handle_, CURLOPT_RANGE, nullptr);
  curl_easy_setopt(handle_, CURLOPT_HEADERFUNCTION, nullptr);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, nullptr);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, nullptr);
  // Ending the transfer once the bytes asked for are in is no failure.
  if (result == CURLE_WRITE_ERROR && sink.bytes.size() == sink.most) result = CURLE_OK;
  if (result != CURLE_OK) {
    reportFailure(url, result);
    return result;
  }
  const std::string_view block = responseBlocks(sink.headers).empty() ? std::string_view(sink.headers)
                                                                      : responseBlocks(sink.headers).back();
  if (status == 206) {
    const auto value = headerValue(block, "Content-Range");
    const auto named = value ? parseContentRange(*value) : std::nullopt;
    if (!named) return CURLE_RANGE_ERROR;
    startsAt = named->first;
    total = named->total;
  } else if (status == 200) {
    if (const auto size = headerValue(block, "Content-Length")) total = parseLeadingInt64(*size);
  } else {
    return CURLE_HTTP_RETURNED_ERROR;
  }
  bytes = std::move(sink.bytes);
  return CURLE_OK;
}

CURLcode CLibcurlTool::getPageContent(const std::string& url, std::string& page, std::size_t bufferSize) {
  page.clear();
  if (handle_ == nullptr) return CURLE_FAILED_INIT;
  std::string received;
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timings_.pageTimeout.count()));
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timings_.connectTimeout.count()));
  if (const CURLcode tls = prepareTextFetch(url, &received); tls != CURLE_OK) {
    reportFailure(url, tls);
    return tls;
  }
  net::PolicedRequest request(handle_, url);
  const CURLcode result = curl_easy_perform(handle_);
  request.performed();
  page = std::move(received);
  cutTo(page, bufferSize);
  if (result != CURLE_OK) reportFailure(url, result);
  return result;
}

CURLcode CLibcurlTool::getUrlContent(const std::string& url, std::string& text, bool logErrors) {
  text.clear();
  if (handle_ == nullptr) return CURLE_FAILED_INIT;
  curl_easy_setopt(handle_, CURLOPT_NOBODY, 0L);
  curl_easy_setopt(handle_, CURLOPT_HEADER, 0L);
  // A server that accepts and never answers must not hold the run (and the configuration).
  curl_easy_setopt(handle_, CURLOPT_TIMEOUT_MS, static_cast<long>(timings_.pageTimeout.count()));
  curl_easy_setopt(handle_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timings_.connectTimeout.count()));
  CURLcode result = prepareTextFetch(url, &text);
  if (result == CURLE_OK) {
    net::PolicedRequest request(handle_, url);
    result = curl_easy_perform(handle_);
    request.performed();
  }
  if (result != CURLE_OK && logErrors) reportFailure(url, result);
  return result;
}

CURLcode CLibcurlTool::postData(const std::string& url, const std::string& body, std::string& response,
                                const std::optional<std::string>& caFile) {
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return CURLE_FAILED_INIT;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendText);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  applyTlsVerification(handle, caFile);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kPostConnectTimeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, kPostTimeoutSeconds);
  net::PolicedRequest request(handle, url);
  const CURLcode result = curl_easy_perform(handle);
  request.performed();
  curl_easy_cleanup(handle);
  return result;
}

void CLibcurlTool::setFreshConnection() {
  if (handle_ != nullptr) curl_easy_setopt(handle_, CURLOPT_FRESH_CONNECT, 1L);
}

long CLibcurlTool::newConnections() const {
  long count = 0;
  if (handle_ != nullptr) curl_easy_getinfo(handle_, CURLINFO_NUM_CONNECTS, &count);
  return count;
}

long CLibcurlTool::proxyConnectCode() const {
  long code = 0;
  if (handle_ != nullptr) curl_easy_getinfo(handle_, CURLINFO_HTTP_CONNECTCODE, &code);
  return code;
}

void CLibcurlTool::reportFailure(const std::string& url, CURLcode code) {
  long status = 0;
  curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  reportRequestFailed(errors_, url, code, status);
}

int CLibcurlTool::figureError(CURLcode code) {
  LOG(INFO) << curlErrorText(static_cast<int>(code));
  return 1;
}
