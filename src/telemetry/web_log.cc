/*
 * Builds the telemetry requests, sends them and turns their outcomes into the integer codes
 * callers see. InitUser fetches the log server's base address and settles the user's guid and id;
 * until it has run, the built-in base and an empty user id are used. The object's lock covers this
 * shared state and the shared poster, while the two analytics hits touch only const members and a
 * poster of their own. Text answers go out as pointers into member strings, so they hold only
 * until a later call changes the same string.
 */
#include "telemetry/web_log.h"

#include <chrono>
#include <cstdio>
#include <fstream>

#include "telemetry/guid_text.h"
#include "telemetry/http_get_text.h"
#include "telemetry/proxy_override.h"
#include "telemetry/soft_data_report.h"
#include "telemetry/text_encoding.h"

namespace weblog {
namespace {

constexpr int kGetAttempts = 3;
constexpr std::size_t kProxyWordLimit = 254;
constexpr const char* kLocalUserId = "1001";
constexpr const char* kGa4FixedQuery = "?v=2&_ss=1&_c=1&sid=1677653616&cid=";

// A null C string from a caller counts as empty; constructing a std::string from null directly
// would be undefined.
std::string text(const char* value) { return value ? value : ""; }

// Pads with zeros to at least eight digits: 42 becomes "00000042". Sixteen bytes hold any 32-bit
// int with sign and terminator.
std::string eightDigits(int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%08d", value);
  return digits;
}

// GET with up to three attempts while an attempt fails; true when one succeeded.
bool getWithAttempts(const std::string& url, std::string& answer) {
  for (int attempt = 0; attempt < kGetAttempts; ++attempt) {
    // Cleared so that nothing a failed attempt left behind mixes with the next answer.
    answer.clear();
    if (httpGetText(url, answer) == 0) return true;
  }
  return false;
}

std::string trimmed(const std::string& value) {
  const std::size_t first = value.find_first_not_of(" \t\r\n");
  // A text of blanks alone gives an empty string; substr would throw if it were handed npos as its
  // start.
  if (first == std::string::npos) return {};
  return value.substr(first, value.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

// Made on first use and kept in a function static, so all callers in the process get the same
// text. If no guid can be made, the string stays empty and the next call tries again.
std::string reportSessionId() {
  static std::mutex lock;
  static std::string sessionId;
  std::lock_guard guard(lock);
  if (sessionId.empty()) {
    if (const std::optional<Guid> guid = newGuid()) sessionId = sessionIdText(*guid);
  }
  return sessionId;
}

WebLog::WebLog() : WebLog(WebLogEnvironment::current()) {}

// The parameter is moved into environment_ first, so the failure log and the default base must
// read the member, not the emptied parameter. The failure log is declared before the poster that
// is given it.
WebLog::WebLog(WebLogEnvironment environment)
    : environment_(std::move(environment)),
      failureLog_(environment_.programFolder),
      poster_(failureLog_),
      logServerBase_(environment_.logServer) {}

std::string WebLog::logServerBaseForTesting() const {
  std::lock_guard guard(lock_);
  return logServerBase_;
}

// The caller holds lock_. When all attempts fail, the base in use stays as it is; an answer that
// arrives without "http" in it, such as an error text, puts back the built-in default.
void WebLog::fetchLogServerBase() {
  std::string answer;
  if (!getWithAttempts(environment_.webSite + "/downloads/service/softwarelog.txt", answer)) return;
  // The file is written by hand; the line break after the address is not part of it.
  logServerBase_ = answer.find("http") != std::string::npos ? trimmed(answer) : environment_.logServer;
}

// The caller holds lock_. Both address and country must be filled to skip the lookup, so one that
// brought only one of them is repeated on the next call.
void WebLog::geolocateUnlessKnown() {
  if (location_.publicIp.empty() || location_.country.empty())
    ipGeolocate(environment_.geolocationService, location_);
}

// The caller holds lock_. A guid already in the member is kept and stored again; a new one is made
// only when it is empty, which is why InitUser clears or sets the member first.
void WebLog::createUserLocally() {
  if (userGuid_.empty()) {
    if (const std::optional<Guid> guid = newGuid()) userGuid_ = userGuidText(*guid);
  }
  geolocateUnlessKnown();
  userId_ = kLocalUserId;
  // Without rights on the machine hive the identity lasts for this run only.
  if (!platform::writeRegistryString(environment_.identityKey, "guid", userGuid_) ||
      !platform::writeRegistryString(environment_.identityKey, "user_id", userId_)) {
    // Reached when either write fails; after a failed guid write the id is not tried.
    failureLog_.write("Failed to store the user identity\n");
  }
}

// The registry and the log server decide the outcome. With both values stored, a non-empty answer
// becomes the user id, an empty one keeps the stored guid with the local id, and when no attempt
// succeeds the members stay as they were. Without both values a new identity is made. The result
// is 0 in each case, and the pointers lead into the members, so a later InitUser may invalidate
// them.
int WebLog::InitUser(const char** userGuid, const char** userId) {
  std::lock_guard guard(lock_);
  fetchLogServerBase();
  const std::optional<std::string> storedGuid = platform::readRegistryString(environment_.identityKey, "guid");
  const std::optional<std::string> storedUserId = platform::readRegistryString(environment_.identityKey, "user_id");
  if (storedGuid && storedUserId) {
    std::string answer;
    if (getWithAttempts(logServerBase_ + "/QueryUser?guid=" + *storedGuid, answer)) {
      userGuid_ = *storedGuid;
      if (!answer.empty()) {
        userId_ = answer;
      } else {
        userId_ = *storedUserId;
        createUserLocally();
      }
    }
  } else {
    // Cleared so that a half-stored identity is not carried on with: createUserLocally makes a
    // guid only for an empty member.
    userGuid_.clear();
    userId_.clear();
    createUserLocally();
  }
  if (userGuid) *userGuid = userGuid_.c_str();
  if (userId) *userId = userId_.c_str();
  return 0;
}

// Common end of the two queries; the caller holds lock_. The answer is stored in queryAnswer_
// before its pointer goes out, so it lasts until the next query on this object. A failure hands
// out an empty string instead of the previous answer.
int WebLog::queryLogServer(const std::string& url, const char** answer) {
  std::string received;
  const bool answered = getWithAttempts(url, received);
  queryAnswer_ = answered ? received : std::string();
  if (answer) *answer = queryAnswer_.c_str();
  return answered ? 0 : -1;
}

// A zero id is refused without a request, yet the caller still gets a pointer to an empty string.
// Software 12 and language 3 are sent as "LanguageId=00000003&SoftWareID=00000012".
int WebLog::QueryTools(const char** answer, int softwareId, int languageId) {
  std::lock_guard guard(lock_);
  if (softwareId == 0 || languageId == 0) {
    queryAnswer_.clear();
    if (answer) *answer = queryAnswer_.c_str();
    return -1;
  }
  softwareIdText_ = eightDigits(softwareId);
  return queryLogServer(
      logServerBase_ + "/QueryTools?LanguageId=" + eightDigits(languageId) + "&SoftWareID=" + softwareIdText_, answer);
}

// Works as QueryTools does, with the site as a third id that must not be zero.
int WebLog::QueryDownloader(const char** answer, int softwareId, int languageId, int siteId) {
  std::lock_guard guard(lock_);
  if (softwareId == 0 || languageId == 0 || siteId == 0) {
    queryAnswer_.clear();
    if (answer) *answer = queryAnswer_.c_str();
    return -1;
  }
  softwareIdText_ = eightDigits(softwareId);
  return queryLogServer(logServerBase_ + "/QueryDownloader?LanguageId=" + eightDigits(languageId) +
                            "&SoftWareID=" + softwareIdText_ + "&SiteID=" + eightDigits(siteId),
                        answer);
}

// The caller holds lock_. The two values settle separately: a zero id or an empty email leaves its
// place open for a later call.
void WebLog::rememberFirst(int id, const char* email) {
  if (firstProductId_ == 0) firstProductId_ = id;
  if (firstEmail_.empty()) firstEmail_ = text(email);
}

// Makes one attempt, unlike the queries, and takes any non-empty answer as success. The email is
// remembered before the zero check, so even a refused call can supply it.
int WebLog::ReportLog(int softwareId, const char* email, const char* content, const char* uploadId) {
  std::lock_guard guard(lock_);
  rememberFirst(softwareId, email);
  if (softwareId == 0) return -1;
  softwareIdText_ = eightDigits(softwareId);
  geolocateUnlessKnown();
  const std::string url = logServerBase_ + "/ReportLog?USER_ID=" + userId_ + "&SoftWareID=" + softwareIdText_ +
                          "&Email=" + text(email) + "&OutIP=" + location_.publicIp +
                          "&Content=" + formEncode(text(content)) + "&UploadID=" + text(uploadId);
  std::string answer;
  httpGetText(url, answer);
  return answer.empty() ? -1 : 0;
}

int WebLog::Feedback(int productId, const char* version, const char* email, const char* subject,
                     const char* content, const char* logId) {
  std::lock_guard guard(lock_);
  rememberFirst(productId, email);
  if (productId == 0 || text(content).empty()) return -1;
  const std::string body = "product_id=" + eightDigits(productId) + "&useremail=" + text(email) +
                           "&content=" + text(content) + "&log_id=" + text(logId) + "&version=" + text(version) +
                           "&subject=" + text(subject);
  const int result = poster_.post(environment_.feedbackService + "/api/v1/ticket/feedback", "", body);
  // The service repeats its status inside the JSON body, so HTTP 200 alone does not confirm the
  // ticket. The search text starts after the opening quote of the key and allows no blank after
  // the colon.
  const bool confirmed = result == 0 && poster_.status() == 200 &&
                         poster_.response().find("status\":200") != std::string::npos;
  return confirmed ? 0 : -1;
}

// The caller holds lock_, since poster_ is shared. Without an override the poster's setting is
// left alone.
void WebLog::applyProxyOverride(std::size_t maxLength) {
  if (const std::optional<std::string> proxy = proxyOverride(environment_.workingFolder, maxLength))
    poster_.setProxy(*proxy);
}

// The analytics hits take a poster of their own and not the object's lock: the exit event
// must never wait behind start-up's requests to the log server, which hold the lock.
void WebLog::applyHitProxy(HttpPoster& poster) const {
  if (const std::optional<std::string> proxy = proxyOverride(environment_.workingFolder, kProxyWordLimit))
    poster.setProxy(*proxy);
}

// Returns 0 for an accepted hit, -2 for a missing parameter, -1 for a failed request, a status
// other than 200 or an empty body, and -3 for a body that is not a GIF. The label may be empty.
// The dimensions may not, and they follow the version directly, so they must bring their own
// leading "&".
int WebLog::ReportGaEvent(const char* trackingId, const char* appName, const char* appVersion,
                          const char* category, const char* action, const char* label, const char* dimensions) {
  const std::string tid = text(trackingId), an = text(appName), av = text(appVersion), ec = text(category),
                    ea = text(action), el = text(label), dims = text(dimensions);
  if (tid.empty() || an.empty() || av.empty() || ec.empty() || ea.empty() || dims.empty()) return -2;
  const std::string body = "v=1&tid=" + tid + "&cid=" + environment_.clientId() + "&t=event&ec=" + ec +
                           "&ea=" + ea + "&el=" + el + "&an=" + an + "&av=" + av + dims;
  HttpPoster poster(failureLog_);
  applyHitProxy(poster);
  if (poster.post(environment_.gaCollectUrl, "", body) != 0) return -1;
  if (poster.status() != 200 || poster.response().empty()) return -1;
  return poster.response().compare(0, 3, "GIF") == 0 ? 0 : -3;
}

// The whole hit travels in the URL and the POST body is empty. The parameters follow the client id
// directly, so they must start with "&", which urlEncode leaves as it is. Success is status 204
// (No Content); -2 means empty parameters and -1 any other failure.
int WebLog::ReportGa4Event(const char* parameters) {
  const std::string params = text(parameters);
  if (params.empty()) return -2;
  const std::string url = environment_.ga4CollectUrl + kGa4FixedQuery + environment_.clientId() + urlEncode(params);
  HttpPoster poster(failureLog_);
  applyHitProxy(poster);
  if (poster.post(url, "", "") != 0) return -1;
  return poster.status() == 204 ? 0 : -1;
}

// Returns the poster's result as it comes; the HTTP status is not looked at here.
int WebLog::SoftDataReport(const char* jsonText) {
  SoftDataFacts facts;
  facts.sessionId = reportSessionId();
  facts.macAddress = environment_.macAddressText();
  facts.osDescription = environment_.osDescription();
  facts.timestampMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  const std::string report = buildSoftDataReport(text(jsonText), facts);
  // A file named "test" in the working folder that can be opened selects the test collector. Its
  // content is not read, and it is looked for on each call.
  const bool testCollector = std::ifstream(environment_.workingFolder / "test").is_open();
  const std::string url =
      testCollector ? environment_.testDataCollector + "/collector" : environment_.dataCollector + "/collect";
  // Taken only now, so that gathering the facts and building the report do not hold up other
  // calls; the shared poster needs it.
  std::lock_guard guard(lock_);
  applyProxyOverride(kUnlimitedProxyWord);
  return poster_.post(url, "Content-Type:application/json; charset=utf-8", report);
}

}  // namespace weblog
