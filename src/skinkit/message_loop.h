// The window thread's event loop (a GLib main context on Linux, the thread's message queue on
// Windows): closures posted from any thread
// run on it in the order they were posted; invoke() runs one there and waits for its
// result; timers; the outer run() and nested runs for modal windows. The thread that
// constructs the loop is the window thread. post(), invoke() and quit() may be called from
// any thread; everything else only on the window thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <memory>
#include <thread>
#include <type_traits>
#include <utility>

namespace skinkit {

class MessageLoop {
 public:
  // `onDisplay`: the loop also runs the display's events (GTK's default context); without it
  // a headless loop has a context of its own. Windows has one queue per thread either way.
  explicit MessageLoop(bool onDisplay = false);
  ~MessageLoop();
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  bool isLoopThread() const { return std::this_thread::get_id() == owner_; }

  // Queues a closure for the window thread. Closures left when the loop is destroyed are
  // dropped without running.
  void post(std::function<void()> task);

  // Runs `f` on the window thread and returns its result; called on the window thread it
  // runs at once. When the loop goes away before running it, the result is a
  // value-initialised R.
  template <class F>
  auto invoke(F&& f) -> std::invoke_result_t<F> {
    using R = std::invoke_result_t<F>;
    if (isLoopThread()) return f();
    auto state = std::make_shared<InvokeState<R>>();
    post(Completer<R, std::decay_t<F>>{state, std::forward<F>(f)});
    std::unique_lock lock(state->mutex);
    state->done.wait(lock, [&] { return state->finished; });
    if constexpr (!std::is_void_v<R>) return state->result ? std::move(*state->result) : R{};
  }

  // Runs until quit() (the quit message).
  void run();
  // Ends run() and every nested run; any thread.
  void quit();
  bool quitRequested() const { return quit_.load(); }
  // Runs until `done` answers true after a dispatch, or quit(). Window thread.
  void runUntil(const std::function<bool()>& done);
  // Dispatches what is ready without waiting; for tests and benchmarks.
  void runPending();

  // A repeating timer every `periodMs`; answers its id. Window thread.
  unsigned addTimer(unsigned periodMs, std::function<void()> tick);
  void removeTimer(unsigned id);
  // Runs `task` once after `delayMs`.
  void postDelayed(unsigned delayMs, std::function<void()> task);

 private:
  template <class R>
  struct InvokeState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> result;
  };
  // Runs the closure once; when dropped unrun it still releases the waiter.
  template <class R, class F>
  struct Completer {
    std::shared_ptr<InvokeState<R>> state;
    F f;
    void operator()() {
      if constexpr (std::is_void_v<R>) {
        f();
        state->result = true;
      } else {
        auto value = f();
        std::lock_guard lock(state->mutex);
        state->result = std::move(value);
      }
      finish();
    }
    void finish() {
      if (!state) return;
      {
        std::lock_guard lock(state->mutex);
        state->finished = true;
      }
      state->done.notify_all();
    }
    Completer(std::shared_ptr<InvokeState<R>> s, F fn) : state(std::move(s)), f(std::move(fn)) {}
    Completer(Completer&& o) noexcept : state(std::move(o.state)), f(std::move(o.f)) {}
    Completer(const Completer& o) : state(o.state), f(o.f) {}
    ~Completer() {
      if (state && state.use_count() == 2) finish();
    }
  };

  // The platform's part: its queue or context, the wake-up and the timers.
  struct Native;
  friend struct Native;
  bool hasTasks();
  bool runOneTask();
  void dropTasks();

  std::thread::id owner_;
  std::mutex tasksMutex_;
  std::deque<std::function<void()>> tasks_;
  std::atomic<bool> quit_{false};
  std::unique_ptr<Native> native_;
};

}  // namespace skinkit
