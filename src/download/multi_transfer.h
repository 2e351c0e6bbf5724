// One easy handle's transfer driven step by step on a multi handle, as curl_easy_perform
// does inside, so that the caller's loop sees the transfer's socket between steps and
// chooses how long to wait.
#pragma once

#include <curl/curl.h>

// The multi handle a tool runs its stepped transfers on, for the tool's life: like the one
// curl_easy_perform keeps inside an easy handle, it keeps a tool's connections from one
// transfer to the next when no shared cache holds them.
class MultiHandle {
 public:
  // idleConnections: the multi handle's own limit (four) would otherwise apply to a shared
  // connection cache and close other tools' connections as this one's are returned.
  explicit MultiHandle(long idleConnections);
  MultiHandle(const MultiHandle&) = delete;
  MultiHandle& operator=(const MultiHandle&) = delete;
  ~MultiHandle();
  CURLM* get() const { return multi_; }

 private:
  CURLM* multi_;
};

// One transfer of `easy` on `multi`; the easy handle is back on its own when the object goes.
class MultiTransfer {
 public:
  MultiTransfer(CURLM* multi, CURL* easy);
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
  CURLM* multi_;
  CURL* easy_;
  bool added_ = false;
};
