/*
 * Carries usage events to the web-log object, sending each one as a GA4 hit and then as a
 * universal hit. Ordinary events pass through a queue emptied by one sender thread; synchronous
 * events run on a thread of their own, and the caller waits for a limited time. Both paths meet in
 * sendRecord, which reads the report context at the moment of sending. The state lives in Core,
 * held by shared pointers in the reporter and its threads, so a slow request can outlive the
 * reporter.
 */
#include "telemetry/event_reporter.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>

#include "settings/settings.h"

namespace {

// Limits how long a caller can be held up by the queue: enqueue gives up after this time, while
// the sender simply tries again.
constexpr std::chrono::milliseconds kQueueLockWait{200};
constexpr int kInitUserAttempts = 3;
constexpr const char* kApplicationName = "Downloader";
constexpr std::array kPaidSiteIds{2, 8, 74, 84, 206, 305};

std::atomic<EventReporter*> instanceOverride{nullptr};

struct ReportContext {
  int siteId = 0;
  std::string productName;
  std::string extraDownloadUrl;
  bool cd8Flag = false;
};

std::string settingOr(const std::string& value, settings::Setting setting) {
  return value.empty() ? settings::value(setting) : value;
}

// The action is sent twice, as a parameter and as the event name "en". The dimensions bring their
// own leading "&".
std::string ga4ParameterString(const std::string& measurementId, const std::string& installerVersion,
                               const EventRecord& record, const EventDimensions& dimensions) {
  return "&tid=" + measurementId + "&ep.cv_productname=" + kApplicationName + "&ep.cv_productversion=" +
         installerVersion + "&ep.cv_category=" + record.category + "&ep.cv_action=" + record.action +
         "&ep.cv_label=" + record.label + "&en=" + record.action + dimensions.ga4;
}

}  // namespace

struct EventReporter::Core {
  using WebLogHolder = std::unique_ptr<IWebLog, std::function<void(IWebLog*)>>;

  Core(ReporterFacts reporterFacts, ReporterOptions reporterOptions)
      : facts(std::move(reporterFacts)), options(std::move(reporterOptions)) {
    // The split is at the first underscore: "English_United States" gives "English" and "United
    // States". Without one, both parts are "Unknown".
    const std::size_t underscore = facts.uiLanguageName.find('_');
    languagePart = underscore == std::string::npos ? "Unknown" : facts.uiLanguageName.substr(0, underscore);
    regionPart = underscore == std::string::npos ? "Unknown" : facts.uiLanguageName.substr(underscore + 1);
    gaTrackingId = settingOr(options.gaTrackingId, settings::Setting::GaTrackingId);
    ga4MeasurementId = settingOr(options.ga4MeasurementId, settings::Setting::Ga4MeasurementId);
    // The deleter runs on whichever thread drops the last reference to the core, which may be a
    // detached one.
    webLog = WebLogHolder(options.createWebLog ? options.createWebLog() : nullptr, [destroy = options.destroyWebLog](
                                                                                    IWebLog* object) {
      if (object && destroy) destroy(object);
    });
  }

  // The end of the time the exit paths give telemetry, all of them together: fixed by the
  // first of them to ask.
  std::chrono::steady_clock::time_point exitDeadline() {
    std::lock_guard guard(exitMutex);
    // With a wait of 3 seconds, a synchronous event at second 0 leaves a destructor that starts at
    // second 2 just one second.
    if (!exitDeadlineAt) exitDeadlineAt = std::chrono::steady_clock::now() + options.shutdownWait;
    return *exitDeadlineAt;
  }

  bool stopRequested() {
    std::lock_guard guard(stopMutex);
    return stopFlag;
  }

  const ReporterFacts facts;
  const ReporterOptions options;
  // The strings from here on are set in the constructor and only read afterwards, so the threads
  // use them without a lock.
  std::string languagePart;
  std::string regionPart;
  std::string gaTrackingId;
  std::string ga4MeasurementId;
  // The sender and synchronous threads may call this object at the same time; no lock here keeps
  // them apart.
  WebLogHolder webLog;

  mutable std::mutex contextLock;
  ReportContext context;

  std::timed_mutex queueLock;  // the "UserLogMutex" of the queue
  std::deque<EventRecord> eventQueue;

  std::mutex stopMutex;
  // Signals both ways: the destructor announces stopFlag and the sender announces senderEnded, so
  // each waiter tests its own flag.
  std::condition_variable stopChanged;
  bool stopFlag = false;
  bool senderEnded = false;

  std::mutex exitMutex;
  std::optional<std::chrono::steady_clock::time_point> exitDeadlineAt;
};

EventReporter& EventReporter::instance() {
  // Checked before the static below, so a replacement set early keeps the real reporter and its
  // thread from being created.
  if (EventReporter* replacement = instanceOverride.load()) return *replacement;
  static EventReporter reporter;
  return reporter;
}

// The exchange keeps the earlier replacement, so nested scopes restore correctly when they end in
// reverse order.
EventReporter::ScopedInstanceForTesting::ScopedInstanceForTesting(EventReporter& replacement)
    : previous_(instanceOverride.exchange(&replacement)) {}

EventReporter::ScopedInstanceForTesting::~ScopedInstanceForTesting() { instanceOverride.store(previous_); }

EventReporter::EventReporter() : EventReporter(ReporterFacts::current(), ReporterOptions{}) {}

EventReporter::EventReporter(ReporterFacts facts, ReporterOptions options)
    : core_(std::make_shared<Core>(std::move(facts), std::move(options))) {
  // The thread gets its own reference to the core and no pointer to the reporter, which may be
  // destroyed first.
  sender_ = std::thread(&EventReporter::eventSenderThread, core_);
}

EventReporter::~EventReporter() {
  std::unique_lock lock(core_->stopMutex);
  // Set under the mutex so that the sender cannot miss it between testing the flag and going to
  // sleep.
  core_->stopFlag = true;
  core_->stopChanged.notify_all();
  // Waiting releases stopMutex, which the sender needs in order to see the flag and report its
  // end. exitDeadline takes exitMutex while stopMutex is held, so the two must not be taken in the
  // opposite order elsewhere.
  const bool ended = core_->stopChanged.wait_until(lock, core_->exitDeadline(), [this] { return core_->senderEnded; });
  lock.unlock();
  // A sender still inside a request holds its own reference to the core: the web-log object
  // goes when that request and the sender are done.
  if (ended) {
    sender_.join();
  } else {
    sender_.detach();
  }
}

void EventReporter::setReportContext(int siteId, const std::string& productName,
                                     const std::string& extraDownloadUrl, bool cd8Flag) {
  std::lock_guard guard(core_->contextLock);
  // Records already queued are sent with the new context too, because it is read when they are
  // sent.
  core_->context = ReportContext{siteId, productName, extraDownloadUrl, cd8Flag};
}

bool EventReporter::enqueue(Core& core, EventRecord record) {
  // On a timeout the record is dropped.
  if (!core.queueLock.try_lock_for(kQueueLockWait)) return false;
  core.eventQueue.push_back(std::move(record));
  core.queueLock.unlock();
  return true;
}

int EventReporter::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                             bool synchronous) {
  if (!synchronous) {
    enqueue(*core_, EventRecord{category, action, label});
    // Zero means only that the caller did not wait; it is returned even when the event was
    // dropped.
    return 0;
  }
  const std::shared_ptr<Core> core = core_;
  // Returns before the exit deadline is fixed, so a reporter without a web-log object does not use
  // up that time.
  if (!core->webLog) return -1;
  // Synchronous events are the last words before the process ends: they go beside the
  // sender (never behind start-up's requests), and the caller waits for them only until the
  // exit deadline; a hit still running then keeps the core alive until it ends.
  const auto deadline = core->exitDeadline();
  // Shared with the thread so that a late result still has somewhere to go after this call has
  // timed out and returned.
  auto outcome = std::make_shared<std::promise<int>>();
  std::future<int> result = outcome->get_future();
  std::thread([core, outcome, record = EventRecord{category, action, label}] {
    outcome->set_value(sendRecord(*core, record));
  }).detach();
  // Once the shared deadline has passed, a further synchronous event is still started but gets
  // practically no wait.
  if (result.wait_until(deadline) != std::future_status::ready) return -1;
  return result.get();
}

static EventDimensions dimensionsOf(const ReportContext& context, const ReporterFacts& facts,
                                    const std::string& languagePart, const std::string& regionPart) {
  bool paid = false;
  for (int id : kPaidSiteIds) paid |= context.siteId == id;
  // Position decides the parameter number: the version is cd1, the region cd5 and the language
  // cd6. Inserting a value in the middle would renumber those after it.
  const std::array<std::string, 7> values{facts.installerVersion,
                                          paid ? "PPC" : "SEO",
                                          facts.channelName ? facts.channelName(context.siteId, context.extraDownloadUrl)
                                                            : std::to_string(context.siteId),
                                          context.productName,
                                          regionPart,
                                          languagePart,
                                          facts.osText};
  EventDimensions dimensions;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    dimensions.universal += "&cd" + number + "=" + values[i];
    dimensions.ga4 += "&ep.cd" + number + "=" + values[i];
  }
  // The flag is sent inverted: true becomes "0".
  const char* cd8 = context.cd8Flag ? "0" : "1";
  dimensions.universal += std::string("&cd8=") + cd8;
  dimensions.ga4 += std::string("&ep.cd8=") + cd8;
  return dimensions;
}

EventDimensions EventReporter::buildDimensions() const {
  // facts.channelName runs under this lock, so it must not call setReportContext, which would lock
  // the same mutex again.
  std::lock_guard guard(core_->contextLock);
  return dimensionsOf(core_->context, core_->facts, core_->languagePart, core_->regionPart);
}

std::string EventReporter::ga4Parameters(const EventRecord& record, const EventDimensions& dimensions) const {
  return ga4ParameterString(core_->ga4MeasurementId, core_->facts.installerVersion, record, dimensions);
}

int EventReporter::sendRecord(Core& core, const EventRecord& record) {
  ReportContext context;
  {
    // The context is copied in a short scope so that setReportContext never waits for a web
    // request.
    std::lock_guard guard(core.contextLock);
    context = core.context;
  }
  const EventDimensions dimensions = dimensionsOf(context, core.facts, core.languagePart, core.regionPart);
  const std::string ga4 = ga4ParameterString(core.ga4MeasurementId, core.facts.installerVersion, record, dimensions);
  // The result of this hit is dropped; the value returned comes from the universal hit alone.
  // Callers must have checked that webLog is not null.
  core.webLog->ReportGa4Event(ga4.c_str());
  return core.webLog->ReportGaEvent(core.gaTrackingId.c_str(), kApplicationName, core.facts.installerVersion.c_str(),
                                    record.category.c_str(), record.action.c_str(), record.label.c_str(),
                                    dimensions.universal.c_str());
}

void EventReporter::eventSenderThread(std::shared_ptr<Core> core) {
  if (core->webLog) {
    // A non-empty GUID or id ends the attempts early. If all three fail, events are sent all the
    // same.
    for (int attempt = 0; attempt < kInitUserAttempts && !core->stopRequested(); ++attempt) {
      const char* userGuid = nullptr;
      const char* userId = nullptr;
      core->webLog->InitUser(&userGuid, &userId);
      if ((userGuid && *userGuid) || (userId && *userId)) break;
    }
  }
  // Queued only after the user set-up, so events that callers added in the meantime go out ahead
  // of it.
  enqueue(*core, EventRecord{"DownloaderInfo00", "launchDownloader001", ""});

  for (;;) {
    if (!core->queueLock.try_lock_for(kQueueLockWait)) continue;
    if (core->eventQueue.empty()) {
      core->queueLock.unlock();
      std::unique_lock lock(core->stopMutex);
      // The stop flag is tested only when the queue is empty, so waiting records are still sent
      // after a stop, as far as time allows. queueLock is released before stopMutex is taken, and
      // the two are never held together.
      if (core->stopFlag) break;
      // enqueue does not signal, so a new event may wait up to idlePoll; a stop wakes the thread
      // at once.
      core->stopChanged.wait_for(lock, core->options.idlePoll, [&] { return core->stopFlag; });
      continue;
    }
    const EventRecord record = core->eventQueue.front();
    // Removed before it is sent, so a failed hit is not repeated, and callers can queue more
    // during the request.
    core->eventQueue.pop_front();
    core->queueLock.unlock();
    // Without a web-log object the queue is still emptied, and its records are discarded.
    if (core->webLog) sendRecord(*core, record);
  }
  std::lock_guard guard(core->stopMutex);
  core->senderEnded = true;
  core->stopChanged.notify_all();
}
