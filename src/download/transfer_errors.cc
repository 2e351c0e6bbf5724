/*
 * Turns each failed request into a TransferFailure, which yields both a log line and the
 * remembered cause. Both texts read a record in the same order: a refusal first, then an HTTP
 * status from 400 up, then libcurl's code. The class logs through its folder and keeps just the
 * latest failure, under the mutex. The free report functions hand over to it when given one, and
 * otherwise write the line straight to the log.
 */
#include "download/transfer_errors.h"

#include "download/libcurl_tool.h"
#include "log/log.h"
#include "log/server_text.h"
#include "net/url_for_log.h"

namespace {

// After a redirect the URL is the server's choice: cut and escaped like any text of its own.
std::string loggedUrl(const std::string& url) { return logging::serverText(net::urlForLog(url)); }

TransferFailure failedRequest(const std::string& url, CURLcode code, long httpStatus) {
  // A status below 400 is stored as 0, since the answer itself was no error: a transfer that times
  // out after a 200 reads as libcurl 28, while a 404 reads as HTTP 404 whatever the code.
  return {loggedUrl(url), httpStatus >= 400 ? httpStatus : 0, static_cast<int>(code)};
}

}  // namespace

std::string describeTransferFailure(const TransferFailure& failure) {
  if (!failure.refusal.empty()) return failure.refusal;
  if (failure.httpStatus >= 400) return "HTTP " + std::to_string(failure.httpStatus);
  return "libcurl " + std::to_string(failure.curlCode) + " (" +
         curl_easy_strerror(static_cast<CURLcode>(failure.curlCode)) + ")";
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
  // Moves the record away, so the log lines that read it have to be written first.
  remember(std::move(failure));
}

void TransferErrors::errorAnswered(const std::string& url, long httpStatus) {
  TransferFailure failure{loggedUrl(url), httpStatus, 0};
  folder_.write(transferFailureLine(failure));
  remember(std::move(failure));
}

void TransferErrors::answerRefused(const std::string& url, const std::string& refusal) {
  // Status and code stay 0, because the refusal text alone decides how this record reads.
  TransferFailure failure{loggedUrl(url), 0, 0, refusal};
  folder_.write(transferFailureLine(failure));
  remember(std::move(failure));
  // Taken only after remember has returned: that method locks the same non-recursive mutex itself.
  std::lock_guard lock(mutex_);
  ++refused_;
}

void TransferErrors::causeFound(const std::string& url, const std::string& cause) {
  // Writes no log line and leaves refused_ alone, so that count covers only answers a server gave.
  remember({loggedUrl(url), 0, 0, cause});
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
  LOG(INFO) << transferFailureLine({loggedUrl(url), httpStatus, 0});
}

void reportRefusedAnswer(TransferErrors* errors, const std::string& url, const std::string& refusal) {
  if (errors != nullptr) return errors->answerRefused(url, refusal);
  LOG(INFO) << transferFailureLine({loggedUrl(url), 0, 0, refusal});
}

void writeRepeatable(TransferErrors* errors, const std::string& line) {
  if (errors != nullptr) return errors->write(line);
  LOG(INFO) << line;
}
