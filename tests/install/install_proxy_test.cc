// A whole run behind the desktop's manual proxy, no proxy variables set: the update server
// and the download host are named on a port that refuses direct connections, and the test's
// own proxy tunnels that port to the stage. The run can only succeed if the update query, the
// length probe and the download all take the desktop's proxy.
#include <gio/gio.h>
#include <gmock/gmock.h>

#include "install_fixture.h"
#include "net/proxy_login_record.h"
#include "support/connect_proxy.h"
#include "support/log_capture.h"
#include "support/scripted_http_server.h"
#include "telemetry/event_reporter.h"
#include "telemetry/web_log.h"

namespace install_test {
namespace {

using testing_support::ConnectProxy;
using testing_support::RefusingPort;

constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                           "all_proxy",  "ALL_PROXY",  "no_proxy",    "NO_PROXY"};

template <typename Change>
void setDesktopSetting(const char* schema, Change change) {
  GSettings* settings = g_settings_new(schema);
  change(settings);
  g_settings_sync();
  g_object_unref(settings);
}

int portOf(const std::string& url) { return std::stoi(url.substr(url.rfind(':') + 1)); }

TEST_F(InstallTest, EveryRequestTakesTheDesktopsProxy) {
  RefusingPort closed;
  const std::string closedHost = "127.0.0.1:" + std::to_string(closed.port());
  ConnectProxy proxy(closed.port(), portOf(stage_.baseUrl("https")));
  for (const char* name : kProxyVariables) env_.unset(name);
  // The desktop's settings in a backend of the process's own, never the user's.
  env_.set("GSETTINGS_BACKEND", "memory");
  setDesktopSetting("org.gnome.system.proxy", [](GSettings* proxy) {
    g_settings_set_string(proxy, "mode", "manual");
    const char* none[] = {nullptr};
    g_settings_set_strv(proxy, "ignore-hosts", none);
  });
  for (const char* scheme : {"org.gnome.system.proxy.http", "org.gnome.system.proxy.https"}) {
    setDesktopSetting(scheme, [&](GSettings* settings) {
      g_settings_set_string(settings, "host", "127.0.0.1");
      g_settings_set_int(settings, "port", proxy.port());
    });
  }
  env_.set("WAYLOFT_UPDATE_SERVER", closedHost).set("WAYLOFT_PRODUCT_DOWNLOAD_HOST", closedHost);
  // A name only the update server's document gives: its use shows the query went through.
  const std::string url = "https://" + closedHost + "/proxied_setup.exe";
  serveProduct("proxied_setup.exe", {{"Download_url", url}, {"Extra_download_url", url}});
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());

  EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
  EXPECT_TRUE(std::filesystem::exists(installDir() / "Wayloft.exe"));
  const auto lines = log.messages();
  EXPECT_THAT(lines, ::testing::Contains(" UrlUsed: " + url));
  EXPECT_THAT(lines, ::testing::Contains(" Proxy used: desktop http://127.0.0.1:" + std::to_string(proxy.port())));
  const auto targets = proxy.targets();
  EXPECT_GE(targets.size(), 2u);  // the query and the download at least (the probe may share a connection)
  EXPECT_THAT(targets, ::testing::Each(closedHost));
}

// A proxy that will not open the tunnel to the download host (it wants a login, or forbids
// the host): the user is told the proxy refused and to check its settings, not that the
// server could not be reached.
TEST_F(InstallTest, AProxyThatRefusesTheTunnelIsNamedInTheFailureBox) {
  const char* refusals[] = {
      "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"corp\"\r\n"
      "Content-Length: 0\r\n\r\n",
      "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
  };
  env_.set("GSETTINGS_BACKEND", "memory");
  for (const char* name : kProxyVariables) env_.unset(name);
  // The update server (on 127.0.0.1) is reached directly; the download host only by the proxy.
  for (const char* name : {"no_proxy", "NO_PROXY"}) env_.set(name, "127.0.0.1");
  const std::string url = "https://download.invalid/" + std::string(kSetupName);
  for (const char* refusal : refusals) {
    SCOPED_TRACE(refusal);
    testing_support::ScriptedHttpServer proxy([refusal](const std::string&) { return std::string(refusal); });
    for (const char* name : {"https_proxy", "HTTPS_PROXY"}) env_.set(name, "http://127.0.0.1:" + std::to_string(proxy.port()));
    serveProduct(kSetupName, {{"Download_url", url}, {"Extra_download_url", url}});
    boxes_.clear();
    boxTexts_.clear();
    open();
    LogCapture log;
    ASSERT_TRUE(runInstall());

    EXPECT_THAT(boxes_, ::testing::ElementsAre(tables::MSG_PROXY_REFUSED));
    ASSERT_EQ(boxTexts_.size(), 1u);
    EXPECT_EQ(boxTexts_[0], wnd_->GetLanguageText("message_page", "ProxyFailDesText", 0));
    EXPECT_THAT(boxTexts_[0], ::testing::HasSubstr("The proxy server refused the connection"));
    EXPECT_TRUE(shown("text_fail_retry"));
    EXPECT_THAT(log.messages(), ::testing::Contains(::testing::HasSubstr(" UrlUsed: " + url)));
    EXPECT_THAT(proxy.heads(), ::testing::Each(::testing::HasSubstr("CONNECT download.invalid:443")));
    // The refusal ends the download: asking again would only send the login again. The loop
    // of attempts still says how many retries it made.
    EXPECT_LE(proxy.heads().size(), 2u) << ::testing::PrintToString(proxy.heads());
    EXPECT_THAT(log.messages(), ::testing::Contains(" The Retry Frequency is: 0"));
  }
}

// A proxy that refuses the login it is given, with everything the run sends going through it:
// the real funnel reporter and web-log component (from the window's start on), the update
// query and the download. The login reaches the proxy once in the whole run, and the user is
// told once that the proxy refused.
TEST_F(InstallTest, ARefusedProxyLoginIsSentOnceInTheWholeRun) {
  net::ScopedProxyLoginRecordForTesting freshRecord;
  testing_support::ScriptedHttpServer proxy([](const std::string&) {
    return std::string(
        "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"corp\"\r\n"
        "Content-Length: 0\r\n\r\n");
  });
  env_.set("GSETTINGS_BACKEND", "memory");
  for (const char* name : kProxyVariables) env_.unset(name);
  const std::string login = "http://corp-user:s3cret@127.0.0.1:" + std::to_string(proxy.port());
  env_.set("http_proxy", login).set("https_proxy", login);
  serveProduct();

  weblog::WebLogEnvironment environment = weblog::WebLogEnvironment::current();
  environment.programFolder = temp_.path();
  environment.workingFolder = temp_.path();
  ReporterOptions options;
  options.idlePoll = std::chrono::milliseconds(20);
  options.shutdownWait = std::chrono::milliseconds(500);
  options.createWebLog = [environment] { return new weblog::WebLog(environment); };
  options.destroyWebLog = [](IWebLog* webLog) { delete static_cast<weblog::WebLog*>(webLog); };
  auto reporter = std::make_unique<EventReporter>(ReporterFacts::current(), std::move(options));
  eventSink_ = reporter.get();
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());
  for (int i = 0; i < 5; ++i) reporter->sendEvent("Other", "AfterTheRun" + std::to_string(i), "", false);
  // Each event is two hits; the run alone queues more than ten events.
  EXPECT_TRUE(pumpUntil([&] { return proxy.heads().size() >= 30; })) << proxy.heads().size();
  driver_.reset();
  wnd_.reset();
  workflow_.reset();
  reporter.reset();

  EXPECT_THAT(boxes_, ::testing::ElementsAre(tables::MSG_PROXY_REFUSED));
  const auto heads = proxy.heads();
  const auto logins = std::count_if(heads.begin(), heads.end(), [](const std::string& head) {
    return head.find("\r\nProxy-Authorization: ") != std::string::npos;
  });
  EXPECT_EQ(logins, 1) << "of " << heads.size() << " requests";
  EXPECT_THAT(log.messages(), ::testing::Not(::testing::Contains(::testing::HasSubstr("s3cret"))));
}

}  // namespace
}  // namespace install_test
