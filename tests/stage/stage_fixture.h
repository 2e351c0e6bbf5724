// A stage started in-process on free ports for each test, and requests aimed at it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "http_client.h"
#include "stage/body_source.h"
#include "stage/stage.h"

namespace stage_test {

class StageTest : public ::testing::Test {
 protected:
  explicit StageTest(stage::StageOptions options = {}) : stage_(std::move(options)) {}

  void SetUp() override {
    std::string error;
    ASSERT_EQ(stage_.start(&error), stage::kStarted) << error;
  }

  // A request for path on the named listener ("http", "https", "collector"), trusting the test CA.
  HttpRequest to(const std::string& listener, const std::string& path) const {
    HttpRequest request;
    request.url = stage_.baseUrl(listener) + path;
    request.caFile = stage_.tls().caFile.string();
    return request;
  }

  stage::Stage stage_;
};

// Default options with one change, for fixtures that need a data folder, a record file, ...
template <typename Change>
stage::StageOptions optionsWith(Change change) {
  stage::StageOptions options;
  change(options);
  return options;
}

inline std::string pattern(std::uint64_t seed, std::uint64_t offset, std::size_t length) {
  std::string bytes(length, '\0');
  stage::fillPattern(seed, offset, bytes);
  return bytes;
}

}  // namespace stage_test
