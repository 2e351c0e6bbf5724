// MultiTransfer: one easy handle's transfer driven step by step on a multi handle of its
// own, as curl_easy_perform does inside, so that the caller's loop sees the transfer's
// socket between steps and chooses how long to wait. The handle is back on its own when
// the object goes.
#pragma once

#include <curl/curl.h>

class MultiTransfer {
 public:
  // idleConnections: the multi handle's own limit (four) would otherwise apply to a shared
  // connection cache and close other tools' connections as this one is returned.
  MultiTransfer(CURL* easy, long idleConnections);
  MultiTransfer(const MultiTransfer&) = delete;
  MultiTransfer& operator=(const MultiTransfer&) = delete;
  ~MultiTransfer();

  // Moves the transfer on; false once it has ended, with its result in `result`.
  bool step(CURLcode& result);
  // Waits up to `milliseconds` for the transfer's sockets.
  void wait(int milliseconds);
  // The socket the transfer waits to read from, or CURL_SOCKET_BAD.
  curl_socket_t readSocket() const;

 private:
  CURL* easy_;
  CURLM* multi_;
  bool added_ = false;
};
