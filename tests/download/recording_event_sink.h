// An event sink that keeps every funnel event it is given, for tests to look at.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "telemetry/event_sink.h"

// Keeps a copy of each event sent to it, in order and under a mutex, so that a test may read while
// other threads still send. Readers get copies of the list, never references into it.
struct RecordedEvent {
  std::string category;
  std::string action;
  std::string label;
  bool operator==(const RecordedEvent&) const = default;
};

class RecordingEventSink : public EventSink {
 public:
  int sendEvent(const std::string& category, const std::string& action, const std::string& label,
                bool synchronous) override {
    std::lock_guard lock(mutex_);
    events_.push_back({category, action, label});
    // Once one event was synchronous this stays true, even after clear().
    synchronous_ = synchronous_ || synchronous;
    return 0;
  }

  std::vector<RecordedEvent> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<RecordedEvent> withCategory(const std::string& category) const {
    std::vector<RecordedEvent> found;
    // events() takes the lock itself; holding the non-recursive mutex_ here too would deadlock.
    for (const auto& event : events()) {
      if (event.category == category) found.push_back(event);
    }
    return found;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  bool anySynchronous() const {
    std::lock_guard lock(mutex_);
    return synchronous_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<RecordedEvent> events_;
  bool synchronous_ = false;
};
