// A proxy login a proxy refused is not sent again in the run: real libcurl requests made as
// the program makes them, through a scripted proxy that answers every request alike and
// keeps the heads it received.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <string>
#include <optional>
#include <thread>
#include <vector>

#include "net/request_policy.h"
#include "support/scoped_environment.h"
#include "support/scripted_http_server.h"

namespace {

using testing_support::ScriptedHttpServer;

constexpr const char* kLoginRefused =
    "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"corp\"\r\n"
    "Content-Length: 0\r\n\r\n";
constexpr const char* kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
constexpr const char* kPassedOn = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
// The tunnel opens, then the connection closes before TLS: the proxy took the login.
constexpr const char* kTunnelOpened = "HTTP/1.1 200 Connection established\r\n\r\n";

class ProxyLoginTest : public ::testing::Test {
 protected:
  ProxyLoginTest() {
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                             "no_proxy", "NO_PROXY"}) {
      env_.unset(name);
    }
    env_.set("GSETTINGS_BACKEND", "memory");
  }

  // One request through `proxy`, as every request of the program is made.
  static void request(const std::string& url, const std::string& proxy) {
    CURL* handle = curl_easy_init();
    ASSERT_NE(handle, nullptr);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 60L);
    net::PolicedRequest policed(handle, url, proxy);
    curl_easy_perform(handle);
    policed.performed();
    curl_easy_cleanup(handle);
  }

  static std::string loginOf(const ScriptedHttpServer& proxy) {
    return "http://corp-user:s3cret@127.0.0.1:" + std::to_string(proxy.port());
  }

  static std::vector<bool> loginsSeen(const ScriptedHttpServer& proxy) {
    std::vector<bool> seen;
    for (const std::string& head : proxy.heads()) seen.push_back(head.find("\r\nProxy-Authorization: ") != std::string::npos);
    return seen;
  }

  testing_support::ScopedEnvironment env_;
  net::ScopedProxyLoginRecordForTesting record_;
};

TEST_F(ProxyLoginTest, WhatTheProxyAnsweredDecidesWhereTheLoginStillGoes) {
  struct Case {
    const char* what;
    const char* answer;
    std::vector<std::string> urls;
    std::vector<bool> login;  // whether each request carried the login
  } cases[] = {
      {"a 407 to a tunnel ends the login for every host", kLoginRefused,
       {"https://a.invalid/", "https://b.invalid/", "http://c.invalid/"}, {true, false, false}},
      {"a 407 to a plain request ends it as well", kLoginRefused, {"http://a.invalid/", "https://b.invalid/"},
       {true, false}},
      {"a 403 to a tunnel ends it on the way to that host only", kForbidden,
       {"https://a.invalid/", "https://a.invalid/other", "https://b.invalid/"}, {true, false, true}},
      {"a 403 to a plain request may be the server's: the login stays", kForbidden,
       {"http://a.invalid/", "http://a.invalid/"}, {true, true}},
      {"an opened tunnel keeps it", kTunnelOpened, {"https://a.invalid/", "https://b.invalid/"}, {true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    net::ScopedProxyLoginRecordForTesting fresh;
    ScriptedHttpServer proxy([answer = c.answer](const std::string&) { return std::string(answer); });
    for (const std::string& url : c.urls) request(url, loginOf(proxy));
    EXPECT_EQ(loginsSeen(proxy), c.login);
  }
}

// Requests that start together wait for the first one's answer instead of all sending the login.
TEST_F(ProxyLoginTest, ARefusedLoginGoesOnceHoweverManyAskAtOnce) {
  ScriptedHttpServer proxy([](const std::string&) { return std::string(kLoginRefused); });
  constexpr int kRequests = 8;
  std::vector<std::thread> threads;
  for (int i = 0; i < kRequests; ++i) {
    threads.emplace_back([&, i] { request("https://host" + std::to_string(i) + ".invalid/", loginOf(proxy)); });
  }
  for (std::thread& thread : threads) thread.join();
  const std::vector<bool> seen = loginsSeen(proxy);
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kRequests));
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1);
}

// A proxy without a login has nothing to keep back: its refusal changes no later request.
TEST_F(ProxyLoginTest, AProxyWithoutALoginIsLeftAsItIs) {
  ScriptedHttpServer proxy([](const std::string&) { return std::string(kLoginRefused); });
  const std::string plain = "http://127.0.0.1:" + std::to_string(proxy.port());
  for (int i = 0; i < 2; ++i) request("https://a.invalid/", plain);
  ASSERT_EQ(proxy.heads().size(), 2u);
  for (const std::string& head : proxy.heads()) EXPECT_EQ(head.rfind("CONNECT a.invalid:443 ", 0), 0u) << head;
}

// A plain request the proxy passed on proves the login for plain requests: a later one does
// not wait behind another first try that is still out (a segment of a download, minutes).
TEST_F(ProxyLoginTest, APlainRequestTheProxyPassedOnEndsTheWaitForPlainOnes) {
  ScriptedHttpServer proxy([](const std::string&) { return std::string(kPassedOn); });
  request("http://a.invalid/", loginOf(proxy));
  std::optional<net::ProxyLoginRecord::Use> stillOut;
  stillOut.emplace(net::proxyLoginRecord().use(loginOf(proxy), "b.invalid:443"));
  auto later = std::async(std::launch::async, [&] { request("http://c.invalid/", loginOf(proxy)); });
  // Bounded only so that a failure ends: the request needs well under a second.
  const bool done = later.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  stillOut.reset();
  later.wait();
  EXPECT_TRUE(done);
  EXPECT_EQ(loginsSeen(proxy), (std::vector<bool>{true, true}));
}

// A proxy that passes plain requests with the login but refuses it to tunnels: the tunnels
// that start together still wait for the first one's answer.
TEST_F(ProxyLoginTest, TunnelsRefusedAfterAPassedPlainRequestGetTheLoginOnce) {
  ScriptedHttpServer proxy([](const std::string& head) {
    return std::string(head.rfind("CONNECT ", 0) == 0 ? kLoginRefused : kPassedOn);
  });
  request("http://a.invalid/", loginOf(proxy));
  constexpr int kTunnels = 6;
  std::vector<std::thread> threads;
  for (int i = 0; i < kTunnels; ++i) {
    threads.emplace_back([&, i] { request("https://host" + std::to_string(i) + ".invalid/", loginOf(proxy)); });
  }
  for (std::thread& thread : threads) thread.join();
  request("http://a.invalid/", loginOf(proxy));
  const std::vector<bool> seen = loginsSeen(proxy);
  ASSERT_EQ(seen.size(), static_cast<std::size_t>(kTunnels + 2));
  EXPECT_TRUE(seen.front());
  EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), 1);
  EXPECT_FALSE(seen.back());
}

}  // namespace
