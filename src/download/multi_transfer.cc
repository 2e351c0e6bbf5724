/*
 * Drives one easy handle on a multi handle: the constructor attaches it, the caller alternates
 * step and wait until step returns false, and the destructor detaches it. A missing handle or a
 * failed attach shows up as CURLE_FAILED_INIT from the first step.
 */
#include "download/multi_transfer.h"

MultiHandle::MultiHandle(long idleConnections) : multi_(curl_multi_init()) {
  if (multi_ != nullptr) curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, idleConnections);
}

MultiHandle::~MultiHandle() {
  if (multi_ != nullptr) curl_multi_cleanup(multi_);
}

MultiTransfer::MultiTransfer(CURLM* multi, CURL* easy) : multi_(multi), easy_(easy) {
  added_ = multi_ != nullptr && easy_ != nullptr && curl_multi_add_handle(multi_, easy_) == CURLM_OK;
}

MultiTransfer::~MultiTransfer() {
  if (added_) curl_multi_remove_handle(multi_, easy_);
}

bool MultiTransfer::step(CURLcode& result) {
  int running = 0;
  if (!added_ || curl_multi_perform(multi_, &running) != CURLM_OK) {
    result = CURLE_FAILED_INIT;
    return false;
  }
  if (running != 0) return true;
  int left = 0;
  // The first message is taken as this transfer's, so the multi handle must carry one transfer at
  // a time.
  const CURLMsg* message = curl_multi_info_read(multi_, &left);
  result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result : CURLE_FAILED_INIT;
  return false;
}

void MultiTransfer::wait(int milliseconds) { curl_multi_poll(multi_, nullptr, 0, milliseconds, nullptr); }

curl_socket_t MultiTransfer::readSocket() const {
  fd_set reading;
  fd_set writing;
  fd_set failing;
  FD_ZERO(&reading);
  FD_ZERO(&writing);
  FD_ZERO(&failing);
  int highest = -1;
  if (curl_multi_fdset(multi_, &reading, &writing, &failing, &highest) != CURLM_OK || highest < 0) {
    return CURL_SOCKET_BAD;
  }
  // One transfer over HTTP/1.1 waits on one socket.
  const auto socket = static_cast<curl_socket_t>(highest);
  // While the transfer waits only to write, its socket is in the other set and the result is
  // CURL_SOCKET_BAD.
  return FD_ISSET(socket, &reading) ? socket : CURL_SOCKET_BAD;
}
