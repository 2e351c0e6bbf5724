/*
 * Starts programs, either as children that this process reaps or detached from it. The functions
 * that return a LaunchResult hand over a ChildProcess, which is reaped by waitFor(), wait() or,
 * failing those, its destructor; launchDetached() keeps no hold on its program. Failures are
 * reported as errno values, with 0 for success. exitStatus_ marks a child as collected, after
 * which its pid is not waited for again.
 */
#include <errno.h>
#include <glib.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/process_launcher.h"
#include "platform/sealed_program.h"
#include "platform/windows_command_line.h"

extern char** environ;

namespace platform {

namespace {

// The pointers lead into `arguments`, which has to outlive the result unchanged. The closing null
// is where the exec and spawn calls stop reading.
std::vector<char*> argvOf(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  return argv;
}

class SpawnActions {
 public:
  SpawnActions() { ok_ = posix_spawn_file_actions_init(&actions_) == 0; }
  // Only an object whose initialisation succeeded may be destroyed.
  ~SpawnActions() {
    if (ok_) posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  bool ok() const { return ok_; }
  posix_spawn_file_actions_t* get() { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

// A missing program and a missing working folder both become ENOENT; errors without a closer match
// become EIO.
int spawnErrorCode(const GError* error) {
  if (error->domain != G_SPAWN_ERROR) return EIO;
  switch (error->code) {
    case G_SPAWN_ERROR_NOENT:
    case G_SPAWN_ERROR_CHDIR:
      return ENOENT;
    case G_SPAWN_ERROR_ACCES:
    case G_SPAWN_ERROR_PERM:
      return EACCES;
    case G_SPAWN_ERROR_NOEXEC:
      return ENOEXEC;
    default:
      return EIO;
  }
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (pid_ <= 0 || exitStatus_) return;
  if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
  // The child is still running. A thread of its own waits for it, so that the destructor does not
  // block and the child does not remain a zombie. The pid is copied because this object will be
  // gone by then.
  std::thread([pid = pid_] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

// Polls, as waitpid() takes no time limit. The child is checked at least once, even with a limit
// of zero, and the wait can overrun by about one sleep: with a limit of 50 ms the checks fall near
// 0, 20, 40 and 60 ms.
bool ChildProcess::waitFor(std::chrono::milliseconds limit) {
  if (exitStatus_) return true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    // ECHILD means the child can no longer be waited for, so its real status is lost; it counts as
    // ended, with the status 0.
    if (ended == pid_ || (ended < 0 && errno == ECHILD)) {
      exitStatus_ = status;
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void ChildProcess::wait() {
  if (exitStatus_) return;
  int status = 0;
  pid_t ended;
  while ((ended = waitpid(pid_, &status, 0)) < 0 && errno == EINTR) {
  }
  exitStatus_ = ended == pid_ ? status : 0;
}

LaunchResult launchProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& currentFolder) {
  SpawnActions actions;
  if (!actions.ok()) return {std::nullopt, ENOMEM};
  if (!currentFolder.empty()) {
    // The folder change happens in the child, so this process's own working folder stays as it is.
    const int error = posix_spawn_file_actions_addchdir_np(actions.get(), currentFolder.c_str());
    if (error != 0) return {std::nullopt, error};
  }
  // A list that is not empty is passed on unchanged, so its first element has to be argv[0]; only
  // an empty one gets the program's path there.
  const std::vector<std::string> all = arguments.empty() ? std::vector<std::string>{program} : arguments;
  auto argv = argvOf(all);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), environ);
  if (error != 0) return {std::nullopt, error};
  return {ChildProcess(pid), 0};
}

LaunchResult launchWithCommandLine(const std::string& file, const std::string& argv0, const std::string& commandLine) {
  std::vector<std::string> argv{argv0};
  for (auto& argument : splitWindowsCommandLine(commandLine)) argv.push_back(std::move(argument));
  return launchProcess(file, argv);
}

LaunchResult launchSealedWithCommandLine(const SealedProgram& program, const std::string& argv0,
                                         const std::string& commandLine) {
  std::vector<std::string> all{argv0};
  for (auto& argument : splitWindowsCommandLine(commandLine)) all.push_back(std::move(argument));
  // Built before fork(), because allocating memory is not among the calls allowed in the child.
  auto argv = argvOf(all);
  // The child reports a failed start through this pipe; a start closes it (close-on-exec).
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return {std::nullopt, errno};
  const int programFd = static_cast<int>(program.handle());
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return {std::nullopt, error};
  }
  if (pid == 0) {
    // Only async-signal-safe calls here. The descriptor is close-on-exec, so the program
    // does not keep it; the system still starts what it names, with no path looked up.
    ::syscall(SYS_execveat, programFd, "", argv.data(), environ, AT_EMPTY_PATH);
    const int error = errno;
    while (::write(report[1], &error, sizeof error) < 0 && errno == EINTR) {
    }
    ::_exit(127);
  }
  ::close(report[1]);
  int error = 0;
  ssize_t got;
  // Blocks until the child has either started the program, which gives end of file and 0 bytes, or
  // written its error. This works only because the parent's own write end is already closed.
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  // A complete error number means that the program did not start, so the child is reaped here and
  // no ChildProcess is made for it.
  if (got == static_cast<ssize_t>(sizeof error)) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return {std::nullopt, error};
  }
  return {ChildProcess(pid), 0};
}

int launchDetached(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& currentFolder) {
  // Unlike in launchProcess(), the program is put first here, so `arguments` holds only what
  // follows argv[0].
  std::vector<std::string> all{program};
  all.insert(all.end(), arguments.begin(), arguments.end());
  auto argv = argvOf(all);
  GError* error = nullptr;
  // Without DO_NOT_REAP_CHILD GLib starts the program through an intermediate child that
  // ends at once, so the program is adopted by the session rather than staying ours.
  const gboolean started =
      g_spawn_async(currentFolder.empty() ? nullptr : currentFolder.c_str(), argv.data(), nullptr,
                    G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error);
  if (started) return 0;
  const int code = spawnErrorCode(error);
  g_error_free(error);
  return code;
}

}  // namespace platform
