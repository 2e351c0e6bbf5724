// How a failed request is named in the log: its URL (as net::urlForLog writes it) and the HTTP
// status or libcurl error.
#include <gtest/gtest.h>

#include "download/transfer_errors.h"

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

}  // namespace
