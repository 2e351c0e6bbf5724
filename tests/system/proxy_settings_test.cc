#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "support/log_capture.h"
#include "platform/linux/proxy_sources.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "system/proxy_config_log.h"

namespace {

using platform::ProxySettings;
using platform::ProxySettingsQuery;
using platform::linux_os::desktopProxySettings;
using platform::linux_os::environmentProxySettings;
using platform::linux_os::withoutCredentials;
using testing_support::ScopedEnvironment;

constexpr const char* kProxyVariables[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ftp_proxy",
                                           "FTP_PROXY",  "all_proxy",  "ALL_PROXY",   "no_proxy",    "NO_PROXY"};

void clearProxyVariables(ScopedEnvironment& env) {
  for (const char* name : kProxyVariables) env.unset(name);
}

TEST(ProxyEnvironment, ProxyListFromTheVariables) {
  ScopedEnvironment env;
  clearProxyVariables(env);
  EXPECT_FALSE(environmentProxySettings());

  env.set("http_proxy", "http://proxy.example:3128/")
      .set("HTTPS_PROXY", "http://secure.example:3129")
      .set("all_proxy", "socks5://socks.example:1080")
      .set("NO_PROXY", " localhost, .corvane.com,,127.0.0.1 ");
  const auto settings = environmentProxySettings();
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->proxy,
            "http=http://proxy.example:3128/;https=http://secure.example:3129;socks5://socks.example:1080");
  EXPECT_EQ(settings->proxyBypass, "localhost;.corvane.com;127.0.0.1");
  EXPECT_FALSE(settings->autoConfigUrl);
  EXPECT_FALSE(settings->autoDetect);
}

TEST(ProxyEnvironment, LowerCaseWinsAndEmptyCountsAsUnset) {
  ScopedEnvironment env;
  clearProxyVariables(env);
  env.set("https_proxy", "").set("HTTPS_PROXY", "upper:1").set("ftp_proxy", "lower:2").set("FTP_PROXY", "upper:2");
  EXPECT_EQ(environmentProxySettings()->proxy, "https=upper:1;ftp=lower:2");
  env.set("no_proxy", "");
  EXPECT_FALSE(environmentProxySettings()->proxyBypass);
}

TEST(ProxyEnvironment, CredentialsAreNeverKept) {
  struct Case {
    const char* url;
    const char* kept;
  } cases[] = {
      {"http://user:secret@proxy:3128/", "http://proxy:3128/"},
      {"user:secret@proxy:3128", "proxy:3128"},
      {"http://us@er:p@ss@proxy", "http://proxy"},
      // Unescaped "#", "/" or "?" in a password: still removed.
      {"https://corp%5Cjdoe:Winter#2026@proxy:3128", "https://proxy:3128"},
      {"http://jdoe:pa/ss@proxy:3128/", "http://proxy:3128/"},
      {"http://jdoe:pa?ss@proxy", "http://proxy"},
      // An "@" may end a password anywhere: what precedes the last one never stays.
      {"http://proxy:3128/path@x", "http://x"},
      {"http://proxy", "http://proxy"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutCredentials(c.url), c.kept) << c.url;

  ScopedEnvironment env;
  clearProxyVariables(env);
  env.set("http_proxy", "http://me:hunter2@proxy:8080");
  EXPECT_EQ(environmentProxySettings()->proxy, "http=http://proxy:8080");
}

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using Backend = std::unique_ptr<GSettingsBackend, GObjectUnref>;
using Settings = std::unique_ptr<GSettings, GObjectUnref>;

// Desktop settings written into a backend of their own, never the user's.
class DesktopProxy : public ::testing::Test {
 protected:
  Settings settings(const char* schema) { return Settings(g_settings_new_with_backend(schema, backend_.get())); }

  std::optional<ProxySettings> read() {
    return desktopProxySettings(g_settings_schema_source_get_default(), backend_.get());
  }

  Backend backend_{g_memory_settings_backend_new()};
};

TEST_F(DesktopProxy, NoneGivesNothing) { EXPECT_FALSE(read()); }

TEST_F(DesktopProxy, ManualModeListsEachSchemesProxy) {
  const auto proxy = settings("org.gnome.system.proxy");
  g_settings_set_string(proxy.get(), "mode", "manual");
  const char* ignored[] = {"localhost", "10.0.0.0/8", nullptr};
  g_settings_set_strv(proxy.get(), "ignore-hosts", ignored);
  const auto http = settings("org.gnome.system.proxy.http");
  g_settings_set_string(http.get(), "host", "proxy.example");
  g_settings_set_int(http.get(), "port", 3128);
  g_settings_set_string(http.get(), "authentication-password", "never-shown");
  const auto socks = settings("org.gnome.system.proxy.socks");
  g_settings_set_string(socks.get(), "host", "socks.example");
  g_settings_set_int(socks.get(), "port", 0);

  const auto read = this->read();
  ASSERT_TRUE(read);
  EXPECT_EQ(read->proxy, "http=proxy.example:3128;socks=socks.example");
  EXPECT_EQ(read->proxyBypass, "localhost;10.0.0.0/8");
  EXPECT_FALSE(read->autoConfigUrl);
}

TEST_F(DesktopProxy, AutomaticModeWithAndWithoutScript) {
  const auto proxy = settings("org.gnome.system.proxy");
  g_settings_set_string(proxy.get(), "mode", "auto");
  const char* none[] = {nullptr};
  g_settings_set_strv(proxy.get(), "ignore-hosts", none);
  auto read = this->read();
  ASSERT_TRUE(read);
  EXPECT_TRUE(read->autoDetect);
  EXPECT_FALSE(read->autoConfigUrl);
  EXPECT_FALSE(read->proxyBypass);

  g_settings_set_string(proxy.get(), "autoconfig-url", "http://wpad.example/proxy.pac");
  read = this->read();
  ASSERT_TRUE(read);
  EXPECT_FALSE(read->autoDetect);
  EXPECT_EQ(read->autoConfigUrl, "http://wpad.example/proxy.pac");
}

TEST_F(DesktopProxy, MissingSchemaIsNoDesktopSetting) {
  EXPECT_FALSE(desktopProxySettings(nullptr, backend_.get()));

  // A schema source holding only an unrelated schema.
  testing_support::TempDir dir;
  testing_support::writeFile(dir / "org.example.unrelated.gschema.xml",
                             "<schemalist><schema id=\"org.example.unrelated\" path=\"/org/example/unrelated/\">"
                             "<key name=\"mode\" type=\"s\"><default>'manual'</default></key>"
                             "</schema></schemalist>");
  const std::string compile = "glib-compile-schemas '" + dir.path().string() + "'";
  ASSERT_EQ(std::system(compile.c_str()), 0);
  GError* error = nullptr;
  GSettingsSchemaSource* source =
      g_settings_schema_source_new_from_directory(dir.path().c_str(), nullptr, FALSE, &error);
  ASSERT_NE(source, nullptr) << (error ? error->message : "");
  EXPECT_FALSE(desktopProxySettings(source, backend_.get()));
  g_settings_schema_source_unref(source);
}

TEST(GetIEProxyConfig, LogsEachItemAndAnswersTheLastOnesNumber) {
  struct Case {
    ProxySettings settings;
    int result;
    std::vector<std::string> lines;
  } cases[] = {
      {{}, 0, {}},
      {{.autoConfigUrl = "http://wpad/proxy.pac"}, 1, {" Proxy info1: http://wpad/proxy.pac"}},
      {{.proxy = "http=proxy:3128"}, 2, {" Proxy info2: http=proxy:3128"}},
      {{.proxyBypass = "localhost"}, 3, {" Proxy info3: localhost"}},
      {{.autoConfigUrl = "u", .proxy = "p"}, 2, {" Proxy info1: u", " Proxy info2: p"}},
      {{.autoConfigUrl = "u", .proxy = "p", .proxyBypass = "b"}, 3,
       {" Proxy info1: u", " Proxy info2: p", " Proxy info3: b"}},
  };
  LogCapture log;
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    EXPECT_EQ(FuntionImpl::logProxySettings({true, 0, c.settings}), c.result);
    expected.push_back(" Get proxy: 1, 0");
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
  }
  EXPECT_EQ(log.messages(), expected);
}

TEST(GetIEProxyConfig, UserWithoutProxy) {
  ScopedEnvironment env;
  clearProxyVariables(env);
  env.set("GSETTINGS_BACKEND", "memory");  // the desktop's defaults: mode "none"
  LogCapture log;
  EXPECT_EQ(FuntionImpl::GetIEProxyConfig(), 0);
  EXPECT_EQ(log.messages(), std::vector<std::string>{" Get proxy: 1, 0"});
}

TEST(GetIEProxyConfig, UserWithEnvironmentProxy) {
  ScopedEnvironment env;
  clearProxyVariables(env);
  env.set("GSETTINGS_BACKEND", "memory").set("https_proxy", "http://proxy:3128").set("no_proxy", "localhost");
  LogCapture log;
  EXPECT_EQ(FuntionImpl::GetIEProxyConfig(), 3);
  EXPECT_EQ(log.messages(), (std::vector<std::string>{" Get proxy: 1, 0", " Proxy info2: https=http://proxy:3128",
                                                      " Proxy info3: localhost"}));
}

}  // namespace
