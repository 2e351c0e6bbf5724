/*
 * Stamps, numbers and stores received requests, and writes each as a JSON line when a file is
 * open. One mutex guards the deque, its byte count, the sequence counter and the file, so the
 * numbers, the file's lines and the kept order agree. Adding a request evicts the oldest ones
 * beyond the limits and wakes waiters, which count their matches again over what is still kept.
 */
#include "stage/request_log.h"

#include <json/json.h>
#include <openssl/evp.h>

#include <ctime>

namespace stage {
namespace {

std::string utcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
  return text;
}

bool isUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    if (lead < 0x80) extra = 0;
    else if (lead >= 0xC2 && lead <= 0xDF) extra = 1;
    else if (lead >= 0xE0 && lead <= 0xEF) extra = 2;
    else if (lead >= 0xF0 && lead <= 0xF4) extra = 3;
    else return false;
    // Catches a sequence cut off at the end: for the two bytes E2 82, extra is 2 but only 1 byte
    // is left. A body cut inside a character at the recording limit is therefore written as
    // base64.
    if (extra > text.size() - i - 1) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += extra + 1;
  }
  return true;
}

std::string base64(std::string_view bytes) {
  // Four characters for each group of three bytes begun, plus one for the NUL that EVP_EncodeBlock
  // appends. Five bytes need 9; 8 are reported as written, and the resize drops the NUL.
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// Repeated names join with ", ", as HTTP allows for headers.
Json::Value asObject(const NameValues& pairs) {
  Json::Value object(Json::objectValue);
  for (const auto& [key, value] : pairs) {
    // For a=1&a=2 the value becomes "1, 2". Keys are compared with case, so "Accept" and "accept"
    // stay separate members.
    object[key] = object.isMember(key) ? object[key].asString() + ", " + value : value;
  }
  return object;
}

}  // namespace

std::string RecordedRequest::toJson() const {
  Json::Value line(Json::objectValue);
  line["seq"] = Json::UInt64(sequence);
  line["time"] = time;
  line["listener"] = listener;
  line["scheme"] = scheme;
  line["remote"] = remoteAddress;
  line["method"] = method;
  line["target"] = target;
  line["path"] = path;
  line["query"] = query;
  line["params"] = asObject(params);
  line["headers"] = asObject(headers);
  // Only one of the two keys is present, which tells a reader how the body is encoded.
  if (isUtf8(body)) {
    line["body"] = body;
  } else {
    line["body_base64"] = base64(body);
  }
  line["body_size"] = Json::UInt64(bodySize);
  if (rejectedStatus != 0) line["rejected"] = rejectedStatus;
  Json::StreamWriterBuilder writer;
  // An empty indentation keeps the record on one line, as the JSON-lines file needs.
  writer["indentation"] = "";
  writer["emitUTF8"] = true;
  return Json::writeString(writer, line);
}

RequestLog::~RequestLog() {
  if (file_) std::fclose(file_);
}

bool RequestLog::writeTo(const std::filesystem::path& file) {
  // Opened before the old file is closed, so a failure leaves the log writing where it did.
  std::FILE* opened = std::fopen(file.c_str(), "ae");
  if (!opened) return false;
  std::lock_guard lock(mutex_);
  if (file_) std::fclose(file_);
  file_ = opened;
  return true;
}

std::uint64_t RequestLog::add(RecordedRequest request) {
  request.time = utcNow();
  std::lock_guard lock(mutex_);
  request.sequence = ++lastSequence_;
  if (file_) {
    const std::string line = request.toJson() + "\n";
    std::fwrite(line.data(), 1, line.size(), file_);
    // Flushed under the lock, before waiters wake, so whoever is woken can already find the line
    // in the file.
    std::fflush(file_);
  }
  keptBodyBytes_ += request.body.size();
  kept_.push_back(std::move(request));
  // One large body can push out several old requests. The loop ends at the latest with an empty
  // deque, when both counts are 0.
  while (kept_.size() > capacity_ || keptBodyBytes_ > kMaxKeptBodyBytes) {
    keptBodyBytes_ -= kept_.front().body.size();
    kept_.pop_front();
  }
  added_.notify_all();
  return lastSequence_;
}

std::vector<RecordedRequest> RequestLog::since(std::uint64_t sequence) const {
  std::lock_guard lock(mutex_);
  std::vector<RecordedRequest> found;
  for (const auto& request : kept_) {
    if (request.sequence > sequence) found.push_back(request);
  }
  return found;
}

// The sequence counter and the file are left alone, so numbers go on rising and a value held for
// since() stays usable.
void RequestLog::clear() {
  std::lock_guard lock(mutex_);
  kept_.clear();
  keptBodyBytes_ = 0;
}

// The caller must hold mutex_; it is not recursive, so locking it here would deadlock waitFor.
std::size_t RequestLog::countMatching(const Match& match) const {
  std::size_t count = 0;
  for (const auto& request : kept_) count += match(request) ? 1 : 0;
  return count;
}

bool RequestLog::waitFor(const Match& match, std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  // The condition is tested before the first wait, so earlier requests count. The match runs under
  // the lock and must not call back into this log. Evicted or cleared requests no longer count, so
  // a count above the capacity can only time out.
  return added_.wait_for(lock, timeout, [&] { return countMatching(match) >= count; });
}

}  // namespace stage
