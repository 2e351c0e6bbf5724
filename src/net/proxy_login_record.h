// ProxyLoginRecord: the proxy logins a proxy refused during this run of the program, which
// every request consults before it sends a proxy its login. A login refused with 407 goes to
// no proxy again; one whose tunnel to a host was refused with 403 goes no more on the way to
// that host. A request whose login is refused still goes, without the login, so that it fails
// as the proxy answers it (the proxy box) instead of as an error of its own. While a login's
// first request is out, others with that login wait for its answer: a refused login is sent
// once, however many threads ask at the same time (companies lock accounts after a few
// failures). Proxies without a login pass unrecorded.
// One record per process (proxyLoginRecord()), whatever made the request's handle; any thread.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace net {

// What a proxy answered a request that carried its login.
enum class ProxyAnswer {
  Unknown,        // nothing tells: no answer, a direct request, a tunnel opened earlier
  Accepted,       // the tunnel was opened
  LoginRefused,   // 407: the login is wrong
  TunnelRefused,  // 403 to a CONNECT: not this host
  PassedOn,       // a plain request was passed on: the login serves plain requests
};

class ProxyLoginRecord {
 public:
  // One request's use of its proxy. Destroying it without answered() gives its turn up as
  // Unknown.
  class Use {
   public:
    Use() = default;
    Use(Use&& other) noexcept;
    Use& operator=(Use&& other) noexcept;
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    ~Use();

    // The proxy to give the request: as asked, or without its login once that was refused.
    const std::string& proxy() const { return proxy_; }
    // `host` ("name:port") is where the request ended up after redirects.
    void answered(ProxyAnswer answer, const std::string& host);

   private:
    friend class ProxyLoginRecord;
    ProxyLoginRecord* record_ = nullptr;  // null: no login goes with the request
    std::string key_;
    std::string proxy_;
    bool firstTry_ = false;
  };

  ProxyLoginRecord() = default;
  ProxyLoginRecord(const ProxyLoginRecord&) = delete;
  ProxyLoginRecord& operator=(const ProxyLoginRecord&) = delete;

  // `proxy` as the request would name it (empty: direct), `host` "name:port" of its URL,
  // `plain` for a request the proxy gets whole (no tunnel). May wait while another request is
  // the first to try the same login; a plain request once the proxy passed one on does not.
  Use use(const std::string& proxy, const std::string& host, bool plain = false);

 private:
  enum class Stage { Untried, Trying, Accepted, Refused };
  struct Login {
    Stage stage = Stage::Untried;
    bool passesPlain = false;  // a plain request went through with it
    std::set<std::string> refusedHosts;
  };

  void settle(const std::string& key, bool firstTry, ProxyAnswer answer, const std::string& host);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, Login> logins_;
};

// The record of this process.
ProxyLoginRecord& proxyLoginRecord();

// A fresh record in place of the process's while it lives (no earlier test's refusals).
class ScopedProxyLoginRecordForTesting {
 public:
  ScopedProxyLoginRecordForTesting();
  ~ScopedProxyLoginRecordForTesting();
  ScopedProxyLoginRecordForTesting(const ScopedProxyLoginRecordForTesting&) = delete;
  ScopedProxyLoginRecordForTesting& operator=(const ScopedProxyLoginRecordForTesting&) = delete;

 private:
  ProxyLoginRecord record_;
  ProxyLoginRecord* previous_;
};

// "name:port" of a URL (the scheme's port when it names none, the name in lower case); empty
// when it cannot be read.
std::string hostAndPort(const std::string& url);

}  // namespace net
