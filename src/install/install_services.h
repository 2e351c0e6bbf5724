// What an installation run takes from outside: where its funnel events go, the waits and
// limits of its stages, the WOW64 answer and the alert sender. The product's values are the
// defaults; tests pass short waits and their own sinks. Plain values, copied into each run.
#pragma once

#include <chrono>
#include <functional>

#include "download/download_timings.h"

class EventSink;

namespace install {

// The exception alert of a failed MD5 or signature check; the libcurl result of its POST.
using AlertSender = std::function<int(int downloaderId, int loadSource, bool md5Failed, bool signatureFailed)>;

struct InstallServices {
  EventSink* events = nullptr;  // required
  // The installer's wait: steps of installerWaitStep; more than installerMaxWaits counted
  // unsuccessful steps is the time-out (240: about four minutes).
  std::chrono::milliseconds installerWaitStep{1000};
  int installerMaxWaits = 240;
  // Whether this is a 32-bit program on a 64-bit system; empty: FuntionImpl::isWow64.
  std::function<bool()> isWow64;
  // One step of each progress thread.
  std::chrono::milliseconds verifyProgressStep{2000};
  std::chrono::milliseconds installProgressStep{5000};
  // The wait for a sub-program's URL: up to subProgramUrlTries looks, subProgramUrlStep apart.
  std::chrono::milliseconds subProgramUrlStep{1000};
  int subProgramUrlTries = 10;
  // Empty: sendVerificationAlert to the alert collector.
  AlertSender sendAlert;
  // The download engine's time limits.
  DownloadTimings downloadTimings;
};

}  // namespace install
