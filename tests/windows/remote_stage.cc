/*
 * Drives the host's stage over HTTP with libcurl. Setters build a small JSON object and post it to
 * a path under /_stage/, and judged() turns the reply's status into 0 or -1; readers fetch the
 * record as one JSON object per line and filter it on this side. Each exchange uses its own
 * blocking curl handle in call(). The object itself keeps just the paths whose answers and
 * redirects it set, for its destructor; faults and the record live in the stage and carry over
 * between tests until reset() clears them.
 */
#include "remote_stage.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <thread>

namespace windows_test {
namespace {

constexpr char kMd5Prefix[] = "/_test_md5/";

// libcurl may hand over one body in several pieces, so each is appended. Returning anything but
// the full byte count would make curl abort the transfer.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

// jsoncpp returns member names sorted, so the pairs come in name order, not in the order they were
// sent. A missing or non-object value gives an empty list.
stage::NameValues nameValues(const Json::Value& object) {
  stage::NameValues pairs;
  if (!object.isObject()) return pairs;
  for (const auto& name : object.getMemberNames()) pairs.emplace_back(name, object[name].asString());
  return pairs;
}

// One line of the stage's record. A body that is not UTF-8 comes as body_base64 and is left
// out here (its size still counts): the suites compare text bodies only.
stage::RecordedRequest recordedRequest(const Json::Value& line) {
  stage::RecordedRequest request;
  // A member missing from the line reads as null, which jsoncpp converts to 0 or an empty string,
  // so a sparse line still yields a request.
  request.sequence = line["seq"].asUInt64();
  request.time = line["time"].asString();
  request.listener = line["listener"].asString();
  request.scheme = line["scheme"].asString();
  request.remoteAddress = line["remote"].asString();
  request.method = line["method"].asString();
  request.target = line["target"].asString();
  request.path = line["path"].asString();
  request.query = line["query"].asString();
  request.params = nameValues(line["params"]);
  request.headers = nameValues(line["headers"]);
  request.body = line["body"].asString();
  request.bodySize = line["body_size"].asUInt64();
  request.rejectedStatus = line.get("rejected", 0).asInt();
  return request;
}

// Only faults that are switched on are written. Starting from an object value makes a default
// Faults come out as {} rather than null.
Json::Value faultsJson(const stage::Faults& faults) {
  Json::Value value(Json::objectValue);
  if (faults.throttleBytesPerSecond) value["throttle"] = Json::UInt64(faults.throttleBytesPerSecond);
  // Tested for presence, not for zero: a set value of 0 is still sent, unlike a throttle of 0,
  // which is left out.
  if (faults.stallAfterBytes) value["stall_after"] = Json::UInt64(*faults.stallAfterBytes);
  if (faults.dropAfterBytes) value["drop_after"] = Json::UInt64(*faults.dropAfterBytes);
  if (faults.rangeTotalOffset) value["range_total_offset"] = faults.rangeTotalOffset;
  if (faults.ignoreRange) value["ignore_range"] = true;
  if (faults.rangeShift) value["range_shift"] = Json::Int64(faults.rangeShift);
  if (faults.status) value["status"] = faults.status;
  if (faults.headerDelay.count()) value["delay_ms"] = Json::Int64(faults.headerDelay.count());
  if (faults.redirectLoop) value["redirect_loop"] = true;
  if (faults.times) value["times"] = faults.times;
  return value;
}

}  // namespace

// A null is posted for each path noted. After setAnswer on "/a" twice and addRedirect on "/b" the
// body is {"answers":{"/a":null},"redirects":{"/b":null}}. With nothing noted the catalog stays
// null and no request is made.
RemoteStage::~RemoteStage() {
  Json::Value catalog;
  for (const auto& path : answersSet_) catalog["answers"][path] = Json::nullValue;
  for (const auto& path : redirectsSet_) catalog["redirects"][path] = Json::nullValue;
  if (!catalog.isNull()) loadCatalog(catalog);
}

int RemoteStage::reset(std::string* error) {
  // Checked first, so that a suite started without a stage gets this reason instead of a curl
  // failure on a URL without a host.
  if (baseUrl("http").empty() || baseUrl("https").empty()) {
    if (error) *error = "started without the host's stage (host_stage.sh)";
    return -1;
  }
  if (clearAllFaults(error) != 0) return -1;
  return judged(call("DELETE", "/_stage/requests"), error);
}

std::string RemoteStage::baseUrl(std::string_view listener) {
  // Any listener other than "https" reads the HTTP variable.
  const char* value = std::getenv(listener == "https" ? "WAYLOFT_TEST_STAGE_HTTPS" : "WAYLOFT_TEST_STAGE_HTTP");
  return value ? value : "";
}

// The control endpoint answers loopback peers over plain HTTP; no proxy may stand between.
RemoteStage::Answer RemoteStage::call(const std::string& method, const std::string& target, const std::string& body) {
  // The status starts at 0 and stays there if no reply comes, so a failed exchange can never pass
  // for a 200.
  Answer answer;
  const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return answer;
  const std::string url = baseUrl("http") + target;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  // An empty string, unlike leaving the option unset, also makes curl ignore proxy variables in
  // the environment.
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  if (method == "POST") {
    // curl keeps this pointer without copying the bytes, so body must live until curl_easy_perform
    // returns. For methods other than POST the body is not sent.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
  if (curl_easy_perform(curl.get()) != CURLE_OK) {
    // Replaces whatever part of a body had arrived, so that judged() passes on this reason.
    answer.body = "the stage at " + url + " does not answer";
    return answer;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

int RemoteStage::judged(const Answer& answer, std::string* error) {
  // Exactly 200 counts as success; a 201 or 204 would be reported as a failure. *error is left
  // untouched on success.
  if (answer.status == 200) return 0;
  if (error) *error = answer.body;
  return -1;
}

int RemoteStage::addPatternFile(const std::string& name, std::uint64_t size, std::uint64_t seed, std::string* error) {
  Json::Value catalog;
  catalog["files"][name]["size"] = Json::UInt64(size);
  catalog["files"][name]["seed"] = Json::UInt64(seed);
  return loadCatalog(catalog, error);
}

int RemoteStage::loadCatalog(const Json::Value& catalog, std::string* error) {
  return judged(call("POST", "/_stage/catalog", compact(catalog)), error);
}

int RemoteStage::setFaults(const std::string& path, const Json::Value& faults, std::string* error) {
  Json::Value table;
  table[path] = faults;
  return judged(call("POST", "/_stage/faults", compact(table)), error);
}

int RemoteStage::setFaults(const std::string& path, const stage::Faults& faults, std::string* error) {
  return setFaults(path, faultsJson(faults), error);
}

int RemoteStage::setAnswer(const std::string& path, const stage::CannedAnswer& answer, std::string* error) {
  Json::Value catalog;
  // A reference into catalog, so the writes below land in the object that is posted.
  Json::Value& entry = catalog["answers"][path];
  entry["status"] = answer.status;
  entry["body"] = answer.body;
  entry["content_type"] = answer.contentType;
  if (answer.service) entry["service"] = std::string(stage::serviceName(*answer.service));
  // Noted before the post, so that an answer the stage took is still withdrawn when its reply got
  // lost.
  answersSet_.insert(path);
  return loadCatalog(catalog, error);
}

int RemoteStage::addRedirect(const std::string& path, const std::string& target, int status, std::string* error) {
  Json::Value catalog;
  catalog["redirects"][path]["to"] = target;
  catalog["redirects"][path]["status"] = status;
  redirectsSet_.insert(path);
  return loadCatalog(catalog, error);
}

int RemoteStage::clearAllFaults(std::string* error) { return judged(call("DELETE", "/_stage/faults"), error); }

// The stage fills in a file's digest in an answer's text; a path of the test's own tells it.
std::string RemoteStage::fileMd5(const std::string& name) {
  Json::Value catalog;
  // For "a.bin" this sets the text ${md5:a.bin} at /_test_md5/a.bin, and the GET below reads it
  // back with the digest filled in. An empty result means either step failed.
  catalog["answers"][kMd5Prefix + name]["body"] = "${md5:" + name + "}";
  catalog["answers"][kMd5Prefix + name]["service"] = "download-host";
  if (loadCatalog(catalog) != 0) return {};
  const Answer answer = call("GET", kMd5Prefix + name);
  return answer.status == 200 ? answer.body : std::string();
}

std::vector<stage::RecordedRequest> RemoteStage::requests() const {
  std::vector<stage::RecordedRequest> found;
  const Answer answer = call("GET", "/_stage/requests");
  // A stage that fails to answer gives the same empty list as one that recorded nothing.
  if (answer.status != 200) return found;
  std::istringstream lines(answer.body);
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (std::string line; std::getline(lines, line);) {
    Json::Value request;
    // Lines that do not parse are skipped without a word, so the list can be shorter than the
    // record.
    if (reader->parse(line.data(), line.data() + line.size(), &request, nullptr)) {
      found.push_back(recordedRequest(request));
    }
  }
  return found;
}

std::vector<stage::RecordedRequest> RemoteStage::requestsTo(std::string_view path) const {
  std::vector<stage::RecordedRequest> found = requests();
  // The whole path must match: "/a" does not take in "/a/b".
  std::erase_if(found, [&](const stage::RecordedRequest& request) { return request.path != path; });
  return found;
}

bool RemoteStage::waitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looked at before the deadline is, so a zero timeout still gets one look. More requests than
    // count also satisfy it. Each look fetches the whole record, so a slow reply can carry the
    // wait past its timeout.
    if (requestsTo(path).size() >= count) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int RemoteStage::clearRequests() { return judged(call("DELETE", "/_stage/requests"), nullptr); }

std::size_t RemoteStage::countOf(std::string_view path, std::string_view method) const {
  std::size_t count = 0;
  // The comparison adds 0 or 1 and is case-sensitive, so "get" does not count a "GET".
  for (const auto& request : requestsTo(path)) count += request.method == method;
  return count;
}

}  // namespace windows_test
