// How a failed request is named in the log: its URL (as net::urlForLog writes it) and the HTTP
// status or libcurl error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "download/transfer_errors.h"
#include "log/server_text.h"

namespace {

TEST(TransferErrors, LinesNameTheStatusOrTheLibcurlError) {
  EXPECT_EQ(transferFailureLine({"https://h/f.exe", 500, 22}), " [Error]: the server answered 500 for https://h/f.exe");
  EXPECT_EQ(transferFailureLine({"https://h/f.exe", 0, 28}),
            " [Error]: the request for https://h/f.exe failed: libcurl 28 (Timeout was reached)");
  EXPECT_EQ(describeTransferFailure({"", 404, 0}), "HTTP 404");
  EXPECT_EQ(describeTransferFailure({"", 0, 6}), "libcurl 6 (Couldn't resolve host name)");
}

// The last failure, of whichever kind, is kept for the run's summary until the next download.
TEST(TransferErrors, KeepsTheLastFailure) {
  TransferErrors errors;
  EXPECT_FALSE(errors.lastFailure());
  errors.requestFailed("https://h/f.exe?k=1", CURLE_OPERATION_TIMEDOUT, 0);
  errors.errorAnswered("https://h/f.exe", 503);
  ASSERT_TRUE(errors.lastFailure());
  EXPECT_EQ(errors.lastFailure()->url, "https://h/f.exe");
  EXPECT_EQ(errors.lastFailure()->httpStatus, 503);
  errors.forgetLastFailure();
  EXPECT_FALSE(errors.lastFailure());
}

// A redirect's target is the server's choice: a path of 50,000 bytes is cut in the failure's
// lines and in the run's summary, whichever way the request failed.
TEST(TransferErrors, AServerChosenUrlIsCutInEveryFailure) {
  const std::string url = "https://h/" + std::string(50000, 'p');
  const std::vector<std::function<void(TransferErrors&)>> failures = {
      [&](TransferErrors& e) { e.requestFailed(url, CURLE_OPERATION_TIMEDOUT, 0); },
      [&](TransferErrors& e) { e.errorAnswered(url, 500); },
      [&](TransferErrors& e) { e.answerRefused(url, "an answer that does not name its range"); },
      [&](TransferErrors& e) { e.causeFound(url, "an answer without a length"); },
  };
  for (std::size_t k = 0; k < failures.size(); ++k) {
    TransferErrors errors;
    failures[k](errors);
    ASSERT_TRUE(errors.lastFailure()) << k;
    EXPECT_EQ(errors.lastFailure()->url, logging::serverText(url)) << k;
  }
}

}  // namespace
