/*
 * Runs the message loop on a GLib main context, with posted tasks and timers as sources attached
 * to it. post() queues a closure under the mutex and wakes the context; the task source then
 * reports itself ready while tasks remain and runs one for each dispatch. Repeating timers are
 * kept by id until removed, and delayed tasks are timers that fire once. runUntil() blocks between
 * events, while runPending() returns once nothing is ready.
 */
#include <glib.h>

#include <map>
#include <vector>

#include "skinkit/message_loop.h"

namespace skinkit {
namespace {

// Posted closures run from one GLib source, one per dispatch, so that a modal run nested
// inside a closure keeps draining the queue in order.
struct TaskSource {
  // Has to stay the first member, because GLib allocates the whole struct and the callbacks cast
  // its GSource pointer back.
  GSource base;
  MessageLoop* loop;
};

struct TimerData {
  std::function<void()> tick;
  bool once = false;
};

gboolean fireTimer(gpointer data) {
  auto* timer = static_cast<TimerData*>(data);
  // The tick may remove its own timer; keep the closure alive while it runs.
  std::function<void()> tick = timer->tick;
  // Read before the tick, so that nothing touches the timer data afterwards.
  const bool once = timer->once;
  tick();
  return once ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void deleteTimer(gpointer data) { delete static_cast<TimerData*>(data); }

void dropSource(GSource* source) {
  // Destroying detaches the source from its context, so it fires no more; the unref gives up the
  // reference held here.
  g_source_destroy(source);
  g_source_unref(source);
}

}  // namespace

struct MessageLoop::Native {
  GMainContext* context;
  GSource* taskSource = nullptr;
  unsigned nextTimer = 1;
  std::map<unsigned, GSource*> timers;
  std::vector<GSource*> delayed;  // one-shot sources, removed with the loop

  static MessageLoop* loopOf(GSource* source) { return reinterpret_cast<TaskSource*>(source)->loop; }
  static gboolean prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return loopOf(source)->hasTasks();
  }
  static gboolean check(GSource* source) { return loopOf(source)->hasTasks(); }
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    loopOf(source)->runOneTask();
    return G_SOURCE_CONTINUE;
  }
  static GSourceFuncs* funcs() {
    static GSourceFuncs table = {&prepare, &check, &dispatch, nullptr, nullptr, nullptr};
    return &table;
  }

  GSource* attachTimer(unsigned periodMs, std::function<void()> tick, bool once) {
    GSource* source = g_timeout_source_new(periodMs);
    // GLib calls deleteTimer when it lets go of the callback data, which frees the closure for
    // removed and finished timers alike.
    g_source_set_callback(source, &fireTimer, new TimerData{std::move(tick), once}, &deleteTimer);
    g_source_attach(source, context);
    return source;
  }
};

MessageLoop::MessageLoop(bool onDisplay) : owner_(std::this_thread::get_id()), native_(std::make_unique<Native>()) {
  native_->context = onDisplay ? g_main_context_ref(g_main_context_default()) : g_main_context_new();
  native_->taskSource = g_source_new(Native::funcs(), sizeof(TaskSource));
  reinterpret_cast<TaskSource*>(native_->taskSource)->loop = this;
  // GLib otherwise blocks a source while its own dispatch runs, and a loop nested in a task would
  // not run further tasks.
  g_source_set_can_recurse(native_->taskSource, TRUE);
  g_source_attach(native_->taskSource, native_->context);
}

MessageLoop::~MessageLoop() {
  // The sources go before the tasks and the context, since the task source points back to this
  // loop.
  for (auto& [id, source] : native_->timers) dropSource(source);
  for (GSource* source : native_->delayed) dropSource(source);
  dropSource(native_->taskSource);
  dropTasks();
  g_main_context_unref(native_->context);
}

void MessageLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(tasksMutex_);
    tasks_.push_back(std::move(task));
  }
  // Ends a blocking poll, so that a task posted from another thread is noticed at once.
  g_main_context_wakeup(native_->context);
}

void MessageLoop::quit() {
  quit_ = true;
  g_main_context_wakeup(native_->context);
}

// done is tested only between iterations, so a change made on another thread needs post() or a
// similar wakeup to be seen.
void MessageLoop::runUntil(const std::function<bool()>& done) {
  while (!quit_ && !done()) g_main_context_iteration(native_->context, TRUE);
}

void MessageLoop::runPending() {
  while (g_main_context_iteration(native_->context, FALSE)) {
  }
}

unsigned MessageLoop::addTimer(unsigned periodMs, std::function<void()> tick) {
  unsigned id = native_->nextTimer++;
  native_->timers[id] = native_->attachTimer(periodMs, std::move(tick), false);
  return id;
}

void MessageLoop::removeTimer(unsigned id) {
  auto it = native_->timers.find(id);
  if (it == native_->timers.end()) return;
  dropSource(it->second);
  native_->timers.erase(it);
}

void MessageLoop::postDelayed(unsigned delayMs, std::function<void()> task) {
  GSource* source = native_->attachTimer(delayMs, std::move(task), true);
  // A fired one-shot source is destroyed by GLib but still referenced here, so each new delayed
  // task first releases the finished ones.
  std::erase_if(native_->delayed, [](GSource* done) {
    if (!g_source_is_destroyed(done)) return false;
    g_source_unref(done);
    return true;
  });
  native_->delayed.push_back(source);
}

}  // namespace skinkit
