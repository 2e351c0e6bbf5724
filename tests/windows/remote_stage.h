// The stand-in services as the suites under Wine see them: a stage the host runs
// (tests/windows/host_stage.sh), found through WAYLOFT_TEST_STAGE_HTTP/HTTPS and driven
// through its control endpoint. Tests only; one test thread at a time.
#pragma once

#include <json/json.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace windows_test {

class RemoteStage {
 public:
  // "http" or "https"; empty when the suite was started without a stage.
  static std::string baseUrl(std::string_view listener);
  static std::string url(std::string_view name, std::string_view listener = "http") {
    return baseUrl(listener) + "/" + std::string(name);
  }

  // Each returns 0, or -1 with the stage's answer in *error.
  int addPatternFile(const std::string& name, std::uint64_t size, std::uint64_t seed, std::string* error = nullptr);
  // faults: the stage's fault object, e.g. {"drop_after": 100000, "times": 2}.
  int setFaults(const std::string& path, const Json::Value& faults, std::string* error = nullptr);
  int clearAllFaults(std::string* error = nullptr);
  int loadCatalog(const Json::Value& catalog, std::string* error = nullptr);

  // The digest the stage computes for one of its files (a pattern or one of its data folder).
  std::string fileMd5(const std::string& name);

  // Requests recorded since the last clearRequests, with this URL path.
  std::vector<Json::Value> requestsTo(std::string_view path);
  int clearRequests();
  std::size_t countOf(std::string_view path, std::string_view method);

 private:
  struct Answer {
    long status = 0;
    std::string body;
  };
  static Answer call(const std::string& method, const std::string& target, const std::string& body = {});
  static int judged(const Answer& answer, std::string* error);
};

}  // namespace windows_test
