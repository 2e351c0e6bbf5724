// Starting programs without a shell: a child process this program waits for (the product
// installers, the product started directly), and a detached start in which the program
// runs on its own, not as a child of this one (the product started for the desktop).
// A ChildProcess belongs to the thread that holds it; the free functions may be called
// from any thread.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

class ChildProcess {
 public:
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  // Where the system names a process by a handle as well (Windows), the child owns it.
  ChildProcess(pid_t pid, void* systemHandle) : pid_(pid), systemHandle_(systemHandle) {}
  ChildProcess(ChildProcess&& other) noexcept
      : pid_(other.pid_), exitStatus_(other.exitStatus_), systemHandle_(other.systemHandle_) {
    other.pid_ = -1;
    other.systemHandle_ = nullptr;
  }
  ChildProcess& operator=(ChildProcess&&) = delete;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Never ends the process: one still running is reaped by a detached waiter when it ends.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // True when the process has ended within `limit`.
  bool waitFor(std::chrono::milliseconds limit);
  // Waits without a limit.
  void wait();
  // The exit status as waitpid gave it, once the process has ended.
  std::optional<int> exitStatus() const { return exitStatus_; }

 private:
  pid_t pid_;
  std::optional<int> exitStatus_;
  void* systemHandle_ = nullptr;
};

struct LaunchResult {
  std::optional<ChildProcess> process;
  int error = 0;  // errno of the failed start; 0 when started
};

// Runs `program` with `arguments` (argv[0] first) in `currentFolder` (this program's own
// when empty), with this program's environment and inherited handles.
LaunchResult launchProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& currentFolder = {});

// Runs `file` with a command line of the product installers' form (no program name of its own;
// the setups read it themselves): on Windows the line is handed over as it stands, elsewhere it
// is split by the C runtime's rules (splitWindowsCommandLine) into the arguments after `argv0`.
LaunchResult launchWithCommandLine(const std::string& file, const std::string& argv0, const std::string& commandLine);

class SealedProgram;
// The same for the held program itself (sealed_program.h), whatever its path names by now; the
// program's descriptor or handle reaches no other child.
LaunchResult launchSealedWithCommandLine(const SealedProgram& program, const std::string& argv0,
                                         const std::string& commandLine);

// Runs `program` (argv[0]) with `arguments` after it, detached: it is not this program's
// child and outlives it. 0 when started,
// else an errno-like code (ENOENT when the program cannot be found).
[[nodiscard]] int launchDetached(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& currentFolder);

}  // namespace platform
