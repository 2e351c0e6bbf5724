#include "download/transfer_errors.h"

#include <algorithm>

#include "download/libcurl_tool.h"
#include "log/log.h"

namespace {

// Frees what curl_url_get hands out.
struct CurlText {
  char* text = nullptr;
  ~CurlText() { curl_free(text); }
};

struct CurlUrl {
  CURLU* handle = curl_url();
  ~CurlUrl() { curl_url_cleanup(handle); }
};

TransferFailure failedRequest(const std::string& url, CURLcode code, long httpStatus) {
  return {urlForLog(url), httpStatus >= 400 ? httpStatus : 0, static_cast<int>(code)};
}

// For a text libcurl's parser refuses (a bad port, a space, no scheme, too long), which a
// request may still have been made with: the query and fragment go, and so does any user
// and password before the host.
std::string withoutSecrets(const std::string& text) {
  std::string kept = text.substr(0, text.find_first_of("?#"));
  const std::size_t scheme = kept.find("://");
  const std::size_t host = scheme == std::string::npos ? 0 : scheme + 3;
  const std::size_t authorityEnd = std::min(kept.find('/', host), kept.size());
  const std::size_t at = kept.rfind('@', authorityEnd == 0 ? 0 : authorityEnd - 1);
  if (at != std::string::npos && at >= host && at < authorityEnd) kept.erase(host, at + 1 - host);
  return kept;
}

}  // namespace

std::string describeTransferFailure(const TransferFailure& failure) {
  if (!failure.refusal.empty()) return failure.refusal;
  if (failure.httpStatus >= 400) return "HTTP " + std::to_string(failure.httpStatus);
  return "libcurl " + std::to_string(failure.curlCode) + " (" +
         curl_easy_strerror(static_cast<CURLcode>(failure.curlCode)) + ")";
}

std::string urlForLog(const std::string& url) {
  CurlUrl parsed;
  if (parsed.handle == nullptr ||
      curl_url_set(parsed.handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return withoutSecrets(url);
  }
  for (CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS, CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    curl_url_set(parsed.handle, part, nullptr, 0);
  }
  CurlText text;
  if (curl_url_get(parsed.handle, CURLUPART_URL, &text.text, 0) != CURLUE_OK) return withoutSecrets(url);
  return text.text;
}

std::string transferFailureLine(const TransferFailure& failure) {
  if (!failure.refusal.empty()) return " [Error]: the server sent " + failure.refusal + " for " + failure.url;
  if (failure.httpStatus >= 400) {
    return " [Error]: the server answered " + std::to_string(failure.httpStatus) + " for " + failure.url;
  }
  return " [Error]: the request for " + failure.url + " failed: " + describeTransferFailure(failure);
}

void TransferErrors::requestFailed(const std::string& url, CURLcode code, long httpStatus) {
  TransferFailure failure = failedRequest(url, code, httpStatus);
  folder_.write(curlErrorText(failure.curlCode));
  folder_.write(transferFailureLine(failure));
  remember(std::move(failure));
}

void TransferErrors::errorAnswered(const std::string& url, long httpStatus) {
  TransferFailure failure{urlForLog(url), httpStatus, 0};
  folder_.write(transferFailureLine(failure));
  remember(std::move(failure));
}

void TransferErrors::answerRefused(const std::string& url, const std::string& refusal) {
  TransferFailure failure{urlForLog(url), 0, 0, refusal};
  folder_.write(transferFailureLine(failure));
  remember(std::move(failure));
  std::lock_guard lock(mutex_);
  ++refused_;
}

int TransferErrors::refusedAnswers() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

std::optional<TransferFailure> TransferErrors::lastFailure() const {
  std::lock_guard lock(mutex_);
  return last_;
}

void TransferErrors::forgetLastFailure() {
  std::lock_guard lock(mutex_);
  last_.reset();
  refused_ = 0;
}

void TransferErrors::remember(TransferFailure failure) {
  std::lock_guard lock(mutex_);
  last_ = std::move(failure);
}

void reportRequestFailed(TransferErrors* errors, const std::string& url, CURLcode code, long httpStatus) {
  if (errors != nullptr) return errors->requestFailed(url, code, httpStatus);
  CLibcurlTool::figureError(code);
  LOG(INFO) << transferFailureLine(failedRequest(url, code, httpStatus));
}

void reportErrorAnswer(TransferErrors* errors, const std::string& url, long httpStatus) {
  if (errors != nullptr) return errors->errorAnswered(url, httpStatus);
  LOG(INFO) << transferFailureLine({urlForLog(url), httpStatus, 0});
}

void reportRefusedAnswer(TransferErrors* errors, const std::string& url, const std::string& refusal) {
  if (errors != nullptr) return errors->answerRefused(url, refusal);
  LOG(INFO) << transferFailureLine({urlForLog(url), 0, 0, refusal});
}

void writeRepeatable(TransferErrors* errors, const std::string& line) {
  if (errors != nullptr) return errors->write(line);
  LOG(INFO) << line;
}
