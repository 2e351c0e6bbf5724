// How log lines write URLs: without user, password, query or fragment.
#include <gtest/gtest.h>

#include "net/url_for_log.h"

namespace {

TEST(UrlForLog, UrlsLoseCredentialsQueryAndFragment) {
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
      {"//user:s3cret@dl.example.com/b.exe?t=1", "//dl.example.com/b.exe"},
      {"https://a@b:s3cret@dl.example.com", "https://dl.example.com"},
      {"https://dl.example.com/x@y z", "https://dl.example.com/x@y z"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(net::urlForLog(c.url), c.logged) << c.url;
  // Longer than libcurl's parser takes.
  const std::string path(9'000'000, 'a');
  EXPECT_EQ(net::urlForLog("https://user:s3cret@dl.example.com/" + path + "?t=1"), "https://dl.example.com/" + path);
}

}  // namespace
