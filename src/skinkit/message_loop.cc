#include "skinkit/message_loop.h"

#include <glib.h>

namespace skinkit {

// Posted closures run from one GLib source, one per dispatch, so that a modal run nested
// inside a closure keeps draining the queue in order.
struct MessageLoop::TaskSource {
  GSource base;
  MessageLoop* loop;

  static gboolean prepare(GSource* source, gint* timeout) {
    *timeout = -1;
    return reinterpret_cast<TaskSource*>(source)->loop->hasTasks();
  }
  static gboolean check(GSource* source) { return reinterpret_cast<TaskSource*>(source)->loop->hasTasks(); }
  static gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    reinterpret_cast<TaskSource*>(source)->loop->runOneTask();
    return G_SOURCE_CONTINUE;
  }
  static GSourceFuncs* funcs() {
    static GSourceFuncs table = {&prepare, &check, &dispatch, nullptr, nullptr, nullptr};
    return &table;
  }
};

namespace {

struct TimerData {
  std::function<void()> tick;
  bool once = false;
};

gboolean fireTimer(gpointer data) {
  auto* timer = static_cast<TimerData*>(data);
  // The tick may remove its own timer; keep the closure alive while it runs.
  std::function<void()> tick = timer->tick;
  const bool once = timer->once;
  tick();
  return once ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

void deleteTimer(gpointer data) { delete static_cast<TimerData*>(data); }

}  // namespace

MessageLoop::MessageLoop(GMainContext* context)
    : context_(context ? g_main_context_ref(context) : g_main_context_new()), owner_(std::this_thread::get_id()) {
  taskSource_ = g_source_new(TaskSource::funcs(), sizeof(TaskSource));
  reinterpret_cast<TaskSource*>(taskSource_)->loop = this;
  g_source_set_can_recurse(taskSource_, TRUE);
  g_source_attach(taskSource_, context_);
}

MessageLoop::~MessageLoop() {
  for (auto& [id, source] : timers_) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  for (GSource* source : delayed_) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  g_source_destroy(taskSource_);
  g_source_unref(taskSource_);
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(tasksMutex_);
    dropped.swap(tasks_);
  }
  dropped.clear();
  g_main_context_unref(context_);
}

void MessageLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(tasksMutex_);
    tasks_.push_back(std::move(task));
  }
  g_main_context_wakeup(context_);
}

bool MessageLoop::hasTasks() {
  std::lock_guard lock(tasksMutex_);
  return !tasks_.empty();
}

bool MessageLoop::runOneTask() {
  std::function<void()> task;
  {
    std::lock_guard lock(tasksMutex_);
    if (tasks_.empty()) return false;
    task = std::move(tasks_.front());
    tasks_.pop_front();
  }
  task();
  return true;
}

void MessageLoop::run() {
  runUntil([] { return false; });
}

void MessageLoop::quit() {
  quit_ = true;
  g_main_context_wakeup(context_);
}

void MessageLoop::runUntil(const std::function<bool()>& done) {
  while (!quit_ && !done()) g_main_context_iteration(context_, TRUE);
}

void MessageLoop::runPending() {
  while (g_main_context_iteration(context_, FALSE)) {
  }
}

unsigned MessageLoop::addTimer(unsigned periodMs, std::function<void()> tick) {
  GSource* source = g_timeout_source_new(periodMs);
  g_source_set_callback(source, &fireTimer, new TimerData{std::move(tick), false}, &deleteTimer);
  g_source_attach(source, context_);
  unsigned id = nextTimer_++;
  timers_[id] = source;
  return id;
}

void MessageLoop::removeTimer(unsigned id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  g_source_destroy(it->second);
  g_source_unref(it->second);
  timers_.erase(it);
}

void MessageLoop::postDelayed(unsigned delayMs, std::function<void()> task) {
  GSource* source = g_timeout_source_new(delayMs);
  g_source_set_callback(source, &fireTimer, new TimerData{std::move(task), true}, &deleteTimer);
  g_source_attach(source, context_);
  std::erase_if(delayed_, [](GSource* done) {
    if (!g_source_is_destroyed(done)) return false;
    g_source_unref(done);
    return true;
  });
  delayed_.push_back(source);
}

}  // namespace skinkit
