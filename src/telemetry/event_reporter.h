// EventReporter: the funnel event reporter, one per process (instance()). Queued events go
// out from its sender thread, oldest first, one at a time, each as a GA4 hit and a Universal
// Analytics hit through the web-log component; synchronous events (the ones sent right
// before the process quits) go out at once, beside the sender.
//
// Threads: sendEvent and setReportContext from any thread. A queued sendEvent waits at most
// 200 ms for the queue and never for the network. The exit paths (synchronous sends and
// destruction) wait for the network at most `shutdownWait` in total, counted from the first
// of them; a send or sender still busy then keeps the web-log object alive until it ends, so
// the object is never released while a send runs.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "telemetry/event_sink.h"
#include "telemetry/i_web_log.h"
#include "telemetry/reporter_facts.h"

struct EventRecord {
  std::string category;
  std::string action;
  std::string label;
};

// The eight custom dimensions in the two forms the hits carry them.
struct EventDimensions {
  std::string universal;  // "&cd1=...&cd8=..."
  std::string ga4;        // "&ep.cd1=...&ep.cd8=..."
};

struct ReporterOptions {
  std::function<IWebLog*()> createWebLog = [] { return CreateExportObj(); };
  std::function<void(IWebLog*)> destroyWebLog = [](IWebLog* webLog) { DestroyExportObj(webLog, nullptr); };
  std::string gaTrackingId;      // empty: the setting
  std::string ga4MeasurementId;  // empty: the setting
  std::chrono::milliseconds idlePoll{500};
  std::chrono::milliseconds shutdownWait{3000};
};

class EventReporter : public EventSink {
 public:
  static EventReporter& instance();

  // Replaces what instance() returns while it lives.
  class ScopedInstanceForTesting {
   public:
    explicit ScopedInstanceForTesting(EventReporter& replacement);
    ~ScopedInstanceForTesting();
    ScopedInstanceForTesting(const ScopedInstanceForTesting&) = delete;
    ScopedInstanceForTesting& operator=(const ScopedInstanceForTesting&) = delete;

   private:
    EventReporter* previous_;
  };

  EventReporter();
  EventReporter(ReporterFacts facts, ReporterOptions options);
  ~EventReporter() override;
  EventReporter(const EventReporter&) = delete;
  EventReporter& operator=(const EventReporter&) = delete;

  void setReportContext(int siteId, const std::string& productName, const std::string& extraDownloadUrl,
                        bool cd8Flag);

  // Queued: 0 at once (a queue busy beyond 200 ms drops the event). Synchronous: the result of
  // the Universal Analytics hit (0 delivered), -1 without a web-log object or when the hit
  // has not ended by the exit deadline.
  int sendEvent(const std::string& category, const std::string& action, const std::string& label,
                bool synchronous) override;

  EventDimensions buildDimensions() const;
  // The GA4 parameter string of one event, before encoding.
  std::string ga4Parameters(const EventRecord& record, const EventDimensions& dimensions) const;

 private:
  struct Core;
  static void eventSenderThread(std::shared_ptr<Core> core);
  static int sendRecord(Core& core, const EventRecord& record);
  static bool enqueue(Core& core, EventRecord record);

  std::shared_ptr<Core> core_;
  std::thread sender_;
};
