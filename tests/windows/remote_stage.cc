#include "remote_stage.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <sstream>

namespace windows_test {
namespace {

constexpr char kMd5Prefix[] = "/_test_md5/";

std::size_t collect(char* data, std::size_t size, std::size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder writer;
  writer["indentation"] = "";
  return Json::writeString(writer, value);
}

}  // namespace

std::string RemoteStage::baseUrl(std::string_view listener) {
  const char* value = std::getenv(listener == "https" ? "WAYLOFT_TEST_STAGE_HTTPS" : "WAYLOFT_TEST_STAGE_HTTP");
  return value ? value : "";
}

// The control endpoint answers loopback peers over plain HTTP; no proxy may stand between.
RemoteStage::Answer RemoteStage::call(const std::string& method, const std::string& target, const std::string& body) {
  Answer answer;
  const std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return answer;
  const std::string url = baseUrl("http") + target;
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_PROXY, "");
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
  if (method == "POST") {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
  if (curl_easy_perform(curl.get()) != CURLE_OK) {
    answer.body = "the stage at " + url + " does not answer";
    return answer;
  }
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

int RemoteStage::judged(const Answer& answer, std::string* error) {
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

int RemoteStage::clearAllFaults(std::string* error) { return judged(call("DELETE", "/_stage/faults"), error); }

// The stage fills in a file's digest in an answer's text; a path of the test's own tells it.
std::string RemoteStage::fileMd5(const std::string& name) {
  Json::Value catalog;
  catalog["answers"][kMd5Prefix + name]["body"] = "${md5:" + name + "}";
  catalog["answers"][kMd5Prefix + name]["service"] = "download-host";
  if (loadCatalog(catalog) != 0) return {};
  const Answer answer = call("GET", kMd5Prefix + name);
  return answer.status == 200 ? answer.body : std::string();
}

std::vector<Json::Value> RemoteStage::requestsTo(std::string_view path) {
  std::vector<Json::Value> found;
  const Answer answer = call("GET", "/_stage/requests");
  if (answer.status != 200) return found;
  std::istringstream lines(answer.body);
  Json::CharReaderBuilder builder;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (std::string line; std::getline(lines, line);) {
    Json::Value request;
    if (!reader->parse(line.data(), line.data() + line.size(), &request, nullptr)) continue;
    if (request["path"].asString() == path) found.push_back(std::move(request));
  }
  return found;
}

int RemoteStage::clearRequests() { return judged(call("DELETE", "/_stage/requests"), nullptr); }

std::size_t RemoteStage::countOf(std::string_view path, std::string_view method) {
  std::size_t count = 0;
  for (const auto& request : requestsTo(path)) count += request["method"].asString() == method;
  return count;
}

}  // namespace windows_test
