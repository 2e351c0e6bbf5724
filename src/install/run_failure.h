// RunFailure: the one summary line of a failed run, so that the failure can be read
// without the lines before it: the step that failed, the URL it concerned, the HTTP status or
// libcurl error of its last failed request (or what else went wrong), and the message box the
// user is shown. The install thread fills it in as it learns each fact and writes it once, as
// soon as the failure and its box are known (before the box is answered, which may never
// happen). Install thread only.
#pragma once

#include <optional>
#include <string>

#include "download/transfer_errors.h"
#include "net/url_for_log.h"

namespace install {

class RunFailure {
 public:
  void setStep(std::string step) { step_ = std::move(step); }
  // Logged without user, password or query, and as the server's text (escaped, cut): the URL
  // is the server's choice.
  void setUrl(const std::string& url);
  // Takes the failed request's URL in place of the one set before; none changes nothing.
  void setTransferFailure(const std::optional<TransferFailure>& failure);
  // What went wrong besides a request, or what the requests led to ("the download stalled",
  // "0x800B0100 TRUST_E_NOSIGNATURE").
  void setError(std::string error) { error_ = std::move(error); }
  // The kind of message box the user is shown.
  void setShown(int boxKind) { shown_ = boxKind; }

  // " [Run failed] step: download, URL: https://host/file.exe, error: HTTP 500, shown: MSG_URL_FAILED";
  // the error names both what went wrong and the last failed request when there are both.
  std::string line() const;
  // Logs line() the first time only.
  void write();

 private:
  std::string step_ = "unknown";
  std::string url_;
  std::string error_;
  std::string transfer_;
  std::optional<int> shown_;
  bool written_ = false;
};

}  // namespace install
