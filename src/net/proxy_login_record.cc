/*
 * Shares between concurrent requests what a proxy said of a login, so that one request tries an
 * unknown login while others wait for the outcome. use() looks up the login and returns a Use with
 * the proxy to send, either with its login or bare. The caller reports through answered(), or the
 * Use settles as Unknown when it goes away; either way settle() updates the state and wakes the
 * waiters. A Use that holds the first try must therefore not be kept longer than its request.
 */
#include "net/proxy_login_record.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <new>
#include <utility>

namespace net {
namespace {

struct CurlUrl {
  // May be null when libcurl has no memory; users of this struct check it before they set a URL.
  CURLU* handle = curl_url();
  ~CurlUrl() { curl_url_cleanup(handle); }
  bool has(CURLUPart part) const {
    char* text = nullptr;
    const bool found = curl_url_get(handle, part, &text, 0) == CURLUE_OK;
    curl_free(text);
    return found;
  }
  std::string get(CURLUPart part, unsigned flags = 0) const {
    char* text = nullptr;
    std::string value;
    if (curl_url_get(handle, part, &text, flags) == CURLUE_OK) value = text;
    curl_free(text);
    return value;
  }
};

// A proxy as libcurl reads it; `key` names its login, `bare` is the proxy without it. Both
// empty when it carries no login (or libcurl could not read it, and so sends nothing).
struct ProxyLogin {
  std::string key;
  std::string bare;
};

ProxyLogin loginOf(const std::string& proxy) {
  CurlUrl url;
  // Guessing the scheme lets a proxy written as plain host and port be read too.
  if (url.handle == nullptr || proxy.empty() ||
      curl_url_set(url.handle, CURLUPART_URL, proxy.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) !=
          CURLUE_OK) {
    return {};
  }
  if (!url.has(CURLUPART_USER) && !url.has(CURLUPART_PASSWORD)) return {};
  ProxyLogin login;
  // Taken before the login is cleared below. It is the whole URL, so the same proxy with another
  // login has a state of its own.
  login.key = url.get(CURLUPART_URL);
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) curl_url_set(url.handle, part, nullptr, 0);
  login.bare = url.get(CURLUPART_URL);
  if (login.key.empty() || login.bare.empty()) return {};
  return login;
}

std::atomic<ProxyLoginRecord*> recordForTesting{nullptr};

}  // namespace

std::string hostAndPort(const std::string& url) {
  CurlUrl parsed;
  if (parsed.handle == nullptr || curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
  std::string host = parsed.get(CURLUPART_HOST);
  for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The default port is filled in, so an https URL for host "Files" without a port gives
  // "files:443", the same as one that names 443.
  const std::string port = parsed.get(CURLUPART_PORT, CURLU_DEFAULT_PORT);
  return host.empty() ? std::string() : host + ":" + port;
}

// The source's record becomes null, so only one of the two objects settles.
ProxyLoginRecord::Use::Use(Use&& other) noexcept
    : record_(std::exchange(other.record_, nullptr)),
      key_(std::move(other.key_)),
      proxy_(std::move(other.proxy_)),
      firstTry_(other.firstTry_) {}

ProxyLoginRecord::Use& ProxyLoginRecord::Use::operator=(Use&& other) noexcept {
  if (this != &other) {
    // The use being replaced is settled first; if it held the first try, its waiters would
    // otherwise go on waiting.
    if (record_ != nullptr) record_->settle(key_, firstTry_, ProxyAnswer::Unknown, {});
    record_ = std::exchange(other.record_, nullptr);
    key_ = std::move(other.key_);
    proxy_ = std::move(other.proxy_);
    firstTry_ = other.firstTry_;
  }
  return *this;
}

ProxyLoginRecord::Use::~Use() {
  if (record_ != nullptr) record_->settle(key_, firstTry_, ProxyAnswer::Unknown, {});
}

void ProxyLoginRecord::Use::answered(ProxyAnswer answer, const std::string& host) {
  if (record_ == nullptr) return;
  // Cleared before settling, so a second answer or the destructor does nothing more.
  std::exchange(record_, nullptr)->settle(key_, firstTry_, answer, host);
}

ProxyLoginRecord::Use ProxyLoginRecord::use(const std::string& proxy, const std::string& host, bool plain) {
  Use granted;
  granted.proxy_ = proxy;
  ProxyLogin login = loginOf(proxy);
  // Without a login there is nothing to learn: the proxy goes out as given, and this Use settles
  // nothing.
  if (login.key.empty()) return granted;
  std::unique_lock lock(mutex_);
  Login& state = logins_[login.key];
  for (;;) {
    // Looked at again after each wake, as the try just waited for may have ended in a refusal. A
    // refused host loses the login for itself only, a refused login for every host.
    if (state.stage == Stage::Refused || state.refusedHosts.count(host) != 0) {
      granted.proxy_ = std::move(login.bare);
      return granted;
    }
    if (state.stage != Stage::Trying || (plain && state.passesPlain)) break;
    changed_.wait(lock);
  }
  // A plain request that is known to pass goes out with the login but does not claim the try: with
  // the stage Untried, a tunnel arriving next still becomes the first try.
  granted.firstTry_ = state.stage == Stage::Untried && !(plain && state.passesPlain);
  if (granted.firstTry_) state.stage = Stage::Trying;
  granted.record_ = this;
  granted.key_ = std::move(login.key);
  return granted;
}

void ProxyLoginRecord::settle(const std::string& key, bool firstTry, ProxyAnswer answer, const std::string& host) {
  {
    std::lock_guard lock(mutex_);
    Login& state = logins_[key];
    // Only the request that claimed the try may give it back, and only while no other answer has
    // settled the stage.
    const bool stillTrying = firstTry && state.stage == Stage::Trying;
    switch (answer) {
      case ProxyAnswer::LoginRefused:
        state.stage = Stage::Refused;
        break;
      case ProxyAnswer::Accepted:
        // A refusal stays: an acceptance that arrives late from another request does not undo it.
        if (state.stage != Stage::Refused) state.stage = Stage::Accepted;
        break;
      case ProxyAnswer::TunnelRefused:
        if (!host.empty()) state.refusedHosts.insert(host);
        // A refused host says nothing of the login: the next request tries it afresh.
        if (stillTrying) state.stage = Stage::Untried;
        break;
      case ProxyAnswer::PassedOn:
        state.passesPlain = true;
        // A proxy may ask a tunnel for more than a plain request: tunnels still try it first.
        if (stillTrying) state.stage = Stage::Untried;
        break;
      case ProxyAnswer::Unknown:
        if (stillTrying) state.stage = Stage::Untried;
        break;
    }
  }
  // Wakes all, since waiters for different logins share this one condition and each must look at
  // its own state.
  changed_.notify_all();
}

ProxyLoginRecord& proxyLoginRecord() {
  if (ProxyLoginRecord* replacement = recordForTesting.load()) return *replacement;
  // Never destroyed, as a telemetry request may still be ending while the process exits; and
  // in static storage, not on the heap, so that the unloaded web-log library leaves none behind.
  alignas(ProxyLoginRecord) static unsigned char storage[sizeof(ProxyLoginRecord)];
  static ProxyLoginRecord* const record = new (storage) ProxyLoginRecord;
  return *record;
}

// The earlier replacement is remembered, so nested scopes work when they end in reverse order.
ScopedProxyLoginRecordForTesting::ScopedProxyLoginRecordForTesting()
    : previous_(recordForTesting.exchange(&record_)) {}

ScopedProxyLoginRecordForTesting::~ScopedProxyLoginRecordForTesting() { recordForTesting.store(previous_); }

}  // namespace net
