// An EventSink that keeps every funnel event it is given, for tests to look at. Any thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "telemetry/event_sink.h"

// An event without its synchronous flag.
struct RecordedEvent {
  std::string category;
  std::string action;
  std::string label;
  bool operator==(const RecordedEvent&) const = default;
};

class RecordingEventSink : public EventSink {
 public:
  struct Event {
    std::string category, action, label;
    bool synchronous;
    bool operator==(const Event&) const = default;
  };

  int sendEvent(const std::string& category, const std::string& action, const std::string& label,
                bool synchronous) override {
    {
      std::lock_guard lock(mutex_);
      events_.push_back({category, action, label, synchronous});
    }
    if (onEvent) onEvent({category, action, label, synchronous});
    return 0;
  }

  // Called on the sender's thread after each event is kept; set before events flow.
  std::function<void(const Event&)> onEvent;

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<RecordedEvent> recorded() const {
    std::vector<RecordedEvent> result;
    for (const auto& event : events()) result.push_back({event.category, event.action, event.label});
    return result;
  }
  std::vector<RecordedEvent> withCategory(const std::string& category) const {
    std::vector<RecordedEvent> found;
    for (const auto& event : recorded()) {
      if (event.category == category) found.push_back(event);
    }
    return found;
  }
  bool anySynchronous() const {
    for (const auto& event : events()) {
      if (event.synchronous) return true;
    }
    return false;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
  }
  std::vector<std::string> actions() const {
    std::vector<std::string> result;
    for (const auto& event : events()) result.push_back(event.action);
    return result;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Event> events_;
};
