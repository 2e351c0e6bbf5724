// Every kind of request the download engine makes asks the run's proxy-login record first:
// once a proxy refused the login, none of them sends it again.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <functional>
#include <string>

#include "download/libcurl_tool.h"
#include "net/proxy_login_record.h"
#include "support/scoped_environment.h"
#include "support/scripted_http_server.h"

namespace download_test {
namespace {

using testing_support::ScriptedHttpServer;

constexpr const char* kLoginRefused =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"corp\"\r\n"
    "Content-Length: 0\r\n\r\n";

TEST(DownloadProxyLogin, NoRequestKindSendsARefusedLoginAgain) {
  ScriptedHttpServer proxy([](const std::string&) { return std::string(kLoginRefused); });
  testing_support::ScopedEnvironment env;
  for (const char* name : {"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"}) env.unset(name);
  const std::string login = "http://corp-user:s3cret@127.0.0.1:" + std::to_string(proxy.port());
  env.set("http_proxy", login);
  env.set("HTTP_PROXY", login);
  env.set("GSETTINGS_BACKEND", "memory");
  const std::string url = "http://files.invalid/setup.exe";
  const struct {
    const char* what;
    std::function<void(CLibcurlTool&)> request;
  } kinds[] = {
      {"header probe", [&](CLibcurlTool& tool) { std::string header; long code = 0; tool.getHttpHeader(url, header, code); }},
      {"ranged compare", [&](CLibcurlTool& tool) {
         std::string bytes; std::int64_t at = 0, total = 0; tool.getRange(url, 0, 15, bytes, at, total); }},
      {"text fetch", [&](CLibcurlTool& tool) { std::string text; tool.getUrlContent(url, text, false); }},
      {"page fetch", [&](CLibcurlTool& tool) { std::string page; tool.getPageContent(url, page, 1024); }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    net::ScopedProxyLoginRecordForTesting fresh;
    const std::size_t before = proxy.heads().size();
    {
      // The first request of the run has the login refused.
      CLibcurlTool first;
      std::string header;
      long code = 0;
      first.getHttpHeader(url, header, code);
    }
    CLibcurlTool tool;
    kind.request(tool);
    const auto heads = proxy.heads();
    ASSERT_EQ(heads.size(), before + 2);
    EXPECT_NE(heads[before].find("\r\nProxy-Authorization: "), std::string::npos) << heads[before];
    EXPECT_EQ(heads[before + 1].find("\r\nProxy-Authorization: "), std::string::npos) << heads[before + 1];
  }
}

}  // namespace
}  // namespace download_test
