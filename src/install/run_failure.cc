#include "install/run_failure.h"

#include "log/log.h"
#include "log/server_text.h"
#include "tables/message_kind.h"

namespace install {

void RunFailure::setUrl(const std::string& url) {
  url_ = url.empty() ? std::string() : logging::serverText(net::urlForLog(url));
}

void RunFailure::setTransferFailure(const std::optional<TransferFailure>& failure) {
  if (!failure) return;
  url_ = failure->url;  // the request's own URL: after redirects, the one that failed
  transfer_ = describeTransferFailure(*failure);
}

std::string RunFailure::line() const {
  std::string error = error_;
  if (!transfer_.empty()) error += (error.empty() ? "" : "; last request: ") + transfer_;
  return " [Run failed] step: " + step_ + ", URL: " + (url_.empty() ? "none" : url_) +
         ", error: " + (error.empty() ? "none" : error) +
         ", shown: " + (shown_ ? tables::messageKindName(*shown_) : "no message box");
}

void RunFailure::write() {
  if (written_) return;
  written_ = true;
  LOG_LAST_LINE << line();
}

}  // namespace install
