// One running installer per build and user. Two pieces, as the start-up uses them:
//  - the present channel: the running instance listens on an abstract local socket named
//    after its window class (and the user's session); a second start connects and asks it to bring its
//    window forward. Only peers of the same user are answered or believed.
//  - the instance lock: an flock'ed file in the user's runtime folder, held until the
//    process ends (or the handle goes).
// Both handles are RAII. Any thread; a listener calls its callback on its own thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// The abstract socket name of `className` for this user and runtime folder (userRuntimeFolder),
// so that separate sessions of one user (or separate test runs) never meet on one name.
std::string presentChannelName(const std::string& className);

// Asks the instance of this user that listens under `className` to present its window, handing
// it this start's activation token (XDG_ACTIVATION_TOKEN, else DESKTOP_STARTUP_ID) when there is
// one: a desktop that guards focus lets the window come forward with it.
// True when one answered that it did; false when none listens, the listener belongs to
// another user, or no answer came within `timeout`.
bool askRunningInstanceToPresent(const std::string& className,
                                 std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

class PresentRequestListener {
 public:
  ~PresentRequestListener();  // stops listening and joins its thread
  PresentRequestListener(const PresentRequestListener&) = delete;
  PresentRequestListener& operator=(const PresentRequestListener&) = delete;

  // Listens under `className`; every request of this user calls `onPresent` with the asking
  // start's activation token (empty without one) on the listener's thread before it is
  // answered. Null when the name is taken or too long.
  static std::unique_ptr<PresentRequestListener> listen(const std::string& className,
                                                        std::function<void(const std::string&)> onPresent);

 private:
  struct State;
  explicit PresentRequestListener(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

enum InstanceLockResult {
  kInstanceLockAcquired = 0,
  kInstanceLockHeldElsewhere = 1,  // another process holds it
  kInstanceLockFailed = -1,        // no usable runtime folder, or the file could not be opened
};

class InstanceLock {
 public:
  ~InstanceLock();  // closes the file, which releases the lock
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Takes the lock file `name` in userRuntimeFolder(); `lock` is set when it was acquired.
  static InstanceLockResult acquire(const std::string& name, std::unique_ptr<InstanceLock>& lock);
  const std::string& path() const { return path_; }

 private:
  InstanceLock(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
};

// $XDG_RUNTIME_DIR when it is a folder of this user that only this user may enter, else
// "<temporary folder>/wayloft-<uid>", made with mode 0700 when missing; empty when neither
// can be had safely.
std::string userRuntimeFolder();

}  // namespace platform
