// The stand-in services as the suites under Wine see them: a stage the host runs
// (tests/windows/host_stage.sh), found through WAYLOFT_TEST_STAGE_HTTP/HTTPS and driven
// through its control endpoint. It speaks as stage::Stage does, so that suites written
// against an in-process stage run here too. Tests only; one test thread at a time, and
// one suite at a time (the CTest resource lock "host_stage").
#pragma once

#include <json/json.h>

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "stage/catalog.h"
#include "stage/faults.h"
#include "stage/recorded_request.h"

namespace windows_test {

class RemoteStage {
 public:
  RemoteStage() = default;
  // Takes back the answers and redirects this object set: the host's stage outlives the test.
  ~RemoteStage();
  RemoteStage(const RemoteStage&) = delete;
  RemoteStage& operator=(const RemoteStage&) = delete;

  // "http" or "https"; empty when the suite was started without a stage.
  static std::string baseUrl(std::string_view listener);
  static std::string url(std::string_view name, std::string_view listener = "http") {
    return baseUrl(listener) + "/" + std::string(name);
  }

  // A fresh start for a test: the stage answers, its record and faults are cleared. 0, or -1
  // with the reason in *error.
  int reset(std::string* error = nullptr);

  // Each returns 0, or -1 with the stage's answer in *error.
  int addPatternFile(const std::string& name, std::uint64_t size, std::uint64_t seed, std::string* error = nullptr);
  // faults: the stage's fault object, e.g. {"drop_after": 100000, "times": 2}.
  int setFaults(const std::string& path, const Json::Value& faults, std::string* error = nullptr);
  int setFaults(const std::string& path, const stage::Faults& faults, std::string* error = nullptr);
  int clearAllFaults(std::string* error = nullptr);
  int loadCatalog(const Json::Value& catalog, std::string* error = nullptr);
  int setAnswer(const std::string& path, const stage::CannedAnswer& answer, std::string* error = nullptr);
  int addRedirect(const std::string& path, const std::string& target, int status = 302, std::string* error = nullptr);

  // The digest the stage computes for one of its files (a pattern or one of its data folder).
  std::string fileMd5(const std::string& name);

  // Requests recorded since the last clearRequests (all, or those with this URL path).
  std::vector<stage::RecordedRequest> requests() const;
  std::vector<stage::RecordedRequest> requestsTo(std::string_view path) const;
  int clearRequests();
  std::size_t countOf(std::string_view path, std::string_view method) const;
  // Polls the record until `count` requests went to `path`; true when they did in time.
  bool waitForRequests(std::string_view path, std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Answer {
    long status = 0;
    std::string body;
  };
  static Answer call(const std::string& method, const std::string& target, const std::string& body = {});
  static int judged(const Answer& answer, std::string* error);

  std::set<std::string> answersSet_;
  std::set<std::string> redirectsSet_;
};

}  // namespace windows_test
