// How a failed request is named in the log: the URL without what may be secret, and the HTTP
// status or libcurl error.
#include <gtest/gtest.h>

#include "download/transfer_errors.h"

namespace {

TEST(TransferErrors, UrlsLoseCredentialsQueryAndFragment) {
  const struct {
    const char* url;
    const char* logged;
  } cases[] = {
      {"https://dl.example.com/wayloft_wayloft_64.exe", "https://dl.example.com/wayloft_wayloft_64.exe"},
      {"https://127.0.0.1:8443/a/b.exe", "https://127.0.0.1:8443/a/b.exe"},
      {"https://cdn.example.com/b.exe?auth_key=1700000000-0-0-abc&x=1", "https://cdn.example.com/b.exe"},
      {"https://user:s3cret@dl.example.com/b.exe", "https://dl.example.com/b.exe"},
      {"http://dl.example.com/b.exe#part", "http://dl.example.com/b.exe"},
      {"not a url?token=s3cret", "not a url"},
      // Texts libcurl's parser refuses still lose what lies before the host's "@".
      {"http://user:s3cret@dl.example.com:99999/b.exe", "http://dl.example.com:99999/b.exe"},
      {"http://user:s3cret@dl example.com/b.exe?t=1", "http://dl example.com/b.exe"},
      {"user:s3cret@dl.example.com/b.exe", "dl.example.com/b.exe"},
      {"https://a@b:s3cret@dl.example.com", "https://dl.example.com"},
      {"https://dl.example.com/x@y z", "https://dl.example.com/x@y z"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(urlForLog(c.url), c.logged) << c.url;
  // Longer than libcurl's parser takes.
  const std::string path(9'000'000, 'a');
  EXPECT_EQ(urlForLog("https://user:s3cret@dl.example.com/" + path + "?t=1"), "https://dl.example.com/" + path);
}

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
