#include "download/header_text.h"

#include <gtest/gtest.h>

#include "download/libcurl_tool.h"

namespace {

TEST(HeaderText, ReadsLeadingNumbersLikeTheProbe) {
  const struct {
    const char* text;
    std::int64_t value;
  } cases[] = {
      {"2621440", 2621440},     {"  42\r\n", 42},         {"\t7abc", 7}, {"abc", 0}, {"", 0},
      {"-5", -5},               {"3221225472", 3221225472LL},  // past 32 bits
      {"99999999999999999999999", INT64_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(parseLeadingInt64(c.text), c.value) << c.text;
}

TEST(HeaderText, TakesTheLengthOfTheLastAnswerByWholeNamesInAnyCase) {
  const std::string bigBlock = "HTTP/1.1 200 OK\r\n" + std::string(40, 'x') + ": " + std::string(3000, 'v') +
                               "\r\nContent-Length: 77\r\n\r\n";
  const struct {
    std::string headers;
    std::int64_t length;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nContent-Length: 2621440\r\n\r\n", 2621440},
      {"HTTP/1.1 206 Partial\r\nContent-Length: 1\r\nContent-Range: bytes 0-0/3145728\r\n\r\n", 3145728},
      {"HTTP/1.1 200 OK\r\ncontent-length: 12\r\n\r\n", 12},
      {"HTTP/1.1 200 OK\r\nX-Original-Content-Length: 999\r\nContent-Length: 12\r\n\r\n", 12},
      {"HTTP/1.1 200 OK\r\nX-Content-Length: 999\r\n\r\n", 0},
      {"HTTP/1.1 302 Found\r\nContent-Length: 5\r\nLocation: /b\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n", 9},
      {"HTTP/1.1 200 OK\r\nContent-Range: bytes */\r\n", 0},
      {"HTTP/1.1 200 OK\r\n\r\n", 0},
      {bigBlock, 77},
  };
  for (const auto& c : cases) EXPECT_EQ(lengthFromHeaders(c.headers), c.length) << c.headers.substr(0, 120);
}

TEST(HeaderText, FollowsOnlyTheLocationOfARedirect) {
  EXPECT_EQ(findLocation("HTTP/1.1 302 Found\r\nLocation: http://b/x\r\n\r\nHTTP/1.1 302\r\nLocation: http://c/\r\n"),
            "http://b/x");
  EXPECT_EQ(findLocation("HTTP/1.1 301 Moved\r\nlocation:http://b/\r\n"), "http://b/");
  EXPECT_FALSE(findLocation("HTTP/1.1 200 OK\r\nLocation: http://b/\r\n").has_value());
  EXPECT_FALSE(findLocation("HTTP/1.1 301 Moved\r\nContent-Location: http://b/\r\n").has_value());
}

TEST(HeaderText, NamesTheVersionOfTheFile) {
  EXPECT_EQ(validatorFromHeaders("HTTP/1.1 200 OK\r\nLast-Modified: Mon\r\nETag: \"v1\"\r\n\r\n"), "\"v1\"");
  EXPECT_EQ(validatorFromHeaders("HTTP/1.1 200 OK\r\nlast-modified: Mon, 1 Jan\r\n\r\n"), "Mon, 1 Jan");
  EXPECT_EQ(validatorFromHeaders("HTTP/1.1 200 OK\r\n\r\n"), "");
}

TEST(HeaderText, ReadsTheCdnCacheStatus) {
  const auto found =
      findCdnCacheStatus("HTTP/1.1 200 OK\r\nCF-Cache-Status: HIT\r\nCF-RAY: 8f1e2d3c4b5a6978-FRA\r\nServer: x\r\n");
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->status, " HIT");
  EXPECT_EQ(found->location, "FRA");
  EXPECT_EQ(found->location + "/" + found->status, "FRA/ HIT");

  EXPECT_FALSE(findCdnCacheStatus("CF-Cache-Status: HIT\r\nCF-RAY: 8f1e2d3c\r\nX-A: a-b\r\n").has_value());
  EXPECT_FALSE(findCdnCacheStatus("CF-RAY: 8f-FRA\r\n").has_value());
}

TEST(CurlErrorText, NamesEveryCodeAsLogged) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {1, " ProtoControl Unsupport!"},   {4, " libcurl InitFailed，Please Try again!"},
      {6, " cannt resovlve server!"},    {7, " Curl Connect Server Error"},
      {13, " Curl unknow error!"},       {14, " Curl unknow error!"},
      {18, " 服务器返回文件大小非法"},     {19, " Curl Else Error: 19"},
      {22, " HTTP请求错误"},              {23, " 接收数据错误"},
      {28, " Curl Time out"},            {33, " 请求的数据范围错误"},
      {60, " Curl Else Error: 60"},
  };
  for (const auto& c : cases) EXPECT_EQ(curlErrorText(c.code), c.text) << c.code;
  EXPECT_EQ(CLibcurlTool::figureError(CURLE_OK), 1);
}

}  // namespace
