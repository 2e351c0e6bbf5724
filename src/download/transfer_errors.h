// TransferErrors: how the requests of one download driver failed. Each failed request logs
// libcurl's text for its result (" Curl Time out") and a line naming its URL and the HTTP
// status or libcurl error; these lines, and others that every retry repeats, go through a
// RepeatFolder, so a stall of ten workers reads as one line and a count. The last failure is
// kept for the run's summary. Any thread (the workers, the driver's thread).
#pragma once

#include <curl/curl.h>

#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "log/repeat_folder.h"
#include "net/url_for_log.h"

// One failed request: its URL as logged (net::urlForLog, cut as server text), and the HTTP
// status of an error answer or else libcurl's result.
struct TransferFailure {
  TransferFailure() = default;
  TransferFailure(std::string url, long httpStatus, int curlCode, std::string refusal = {})
      : url(std::move(url)), httpStatus(httpStatus), curlCode(curlCode), refusal(std::move(refusal)) {}

  std::string url;
  long httpStatus = 0;
  int curlCode = 0;
  // What the answer was refused as, when it came but could not be used.
  std::string refusal;
};

// "HTTP 500", "libcurl 28 (Timeout was reached)", or the refusal.
std::string describeTransferFailure(const TransferFailure& failure);

// The line that names a failed request: " [Error]: the server answered 500 for <url>", or
// " [Error]: the request for <url> failed: libcurl 28 (Timeout was reached)".
std::string transferFailureLine(const TransferFailure& failure);

class TransferErrors {
 public:
  TransferErrors() = default;
  TransferErrors(const TransferErrors&) = delete;
  TransferErrors& operator=(const TransferErrors&) = delete;

  // A request to url ended with code (not CURLE_OK); httpStatus is the status of its last
  // answer, 0 without one. Logs libcurl's text and the URL line, folded.
  void requestFailed(const std::string& url, CURLcode code, long httpStatus);
  // A request to url was answered with an error status (400 and above).
  void errorAnswered(const std::string& url, long httpStatus);
  // A request to url was answered with what cannot be used (`refusal` says what it was).
  void answerRefused(const std::string& url, const std::string& refusal);
  // Answers refused since the last forgetLastFailure().
  int refusedAnswers() const;
  // Any other line that retries repeat; folded with the rest.
  void write(const std::string& line) { folder_.write(line); }
  // Logs the counts of the lines held back so far.
  void flush() { folder_.flush(); }

  std::optional<TransferFailure> lastFailure() const;
  // A new download starts: what an earlier one failed at no longer tells how this one ends.
  void forgetLastFailure();
  // A failure found by other means than a request's answer (a path too long, a length
  // beyond reach): it names the run's cause as a refusal would.
  void causeFound(const std::string& url, const std::string& cause);

 private:
  void remember(TransferFailure failure);

  logging::RepeatFolder folder_;
  mutable std::mutex mutex_;
  std::optional<TransferFailure> last_;
  int refused_ = 0;
};

// The same, folded through errors when there are, else written straight to the log.
void reportRequestFailed(TransferErrors* errors, const std::string& url, CURLcode code, long httpStatus);
void reportErrorAnswer(TransferErrors* errors, const std::string& url, long httpStatus);
void reportRefusedAnswer(TransferErrors* errors, const std::string& url, const std::string& refusal);
void writeRepeatable(TransferErrors* errors, const std::string& line);
