// The one operation every part of the installer uses to report a funnel step.
// Implementations must accept calls from any thread.
#pragma once

#include <string>

class EventSink {
 public:
  virtual ~EventSink() = default;

  // Queued unless `synchronous`; returns 0, or the delivery result of a synchronous send.
  virtual int sendEvent(const std::string& category, const std::string& action, const std::string& label,
                        bool synchronous) = 0;
};
