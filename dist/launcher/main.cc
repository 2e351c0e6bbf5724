// The distributable's entry: checks for a display, unpacks the installer and the libraries it
// carries into a private run folder, and runs it in this same process (so its process id,
// window and exit code are those of the file the user started). A small watcher process holds
// the run folder's lock and removes the folder when the installer ends.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "dist/launcher/display_check.h"
#include "dist/launcher/run_folder.h"
#include "dist/launcher/unpack.h"
#include "dist/payload_format.h"

namespace {

// Sent to the watcher when the installer's process ends.
constexpr int kInstallerEnded = SIGUSR2;

int fail(const std::string& message) {
  std::fprintf(stderr, "wayloft-online-setup: %s\n", message.c_str());
  return 1;
}

std::string ownPath() {
  char buffer[4096];
  const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return length > 0 ? std::string(buffer, static_cast<std::size_t>(length)) : std::string();
}

bool headlessAsked() {
  const char* backend = std::getenv("WAYLOFT_UI_BACKEND");
  return backend != nullptr && std::strcmp(backend, "headless") == 0;
}

// The watcher: waits, without a terminal, until the process that forked it ends, then
// removes the run folder. Never returns.
[[noreturn]] void watchAndRemove(pid_t installer, const std::string& folder) {
  for (int ignored : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(ignored, SIG_IGN);
  if (chdir("/") != 0) {
    // The folder is removed by path; staying where we are only keeps that file system busy.
  }
  const int nothing = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (nothing >= 0) {
    for (int fd : {0, 1, 2}) dup2(nothing, fd);
  }
  prctl(PR_SET_PDEATHSIG, kInstallerEnded);
  if (getppid() == installer) {
    sigset_t ended;
    sigemptyset(&ended);
    sigaddset(&ended, kInstallerEnded);
    while (sigwaitinfo(&ended, nullptr) < 0) {
    }
  }
  dist::removeTree(folder);
  _exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  if (!headlessAsked() && !dist::graphicalDisplayAnswers()) {
    return fail("no graphical display (DISPLAY or WAYLAND_DISPLAY) answers; start the installer from your desktop session");
  }
  const std::string self = ownPath();
  if (self.empty()) return fail("cannot find its own file (/proc is not mounted?)");
  const std::string base = dist::privateBaseFolder();
  if (base.empty()) return fail("no private folder for its files under XDG_RUNTIME_DIR or the temporary folder");
  dist::removeLeftoverRunFolders(base);

  std::string folder;
  const int lock = dist::makeLockedRunFolder(base, folder);
  if (lock < 0) return fail("cannot make a private folder under " + base + ": " + std::strerror(errno));
  std::string error;
  if (dist::unpackPayload(self, folder, error) != 0) {
    dist::removeTree(folder);
    return fail(error);
  }

  sigset_t ended, previous;
  sigemptyset(&ended);
  sigaddset(&ended, kInstallerEnded);
  sigprocmask(SIG_BLOCK, &ended, &previous);
  const pid_t installer = getpid();
  const pid_t watcher = fork();
  if (watcher == 0) watchAndRemove(installer, folder);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  if (watcher < 0) {
    dist::removeTree(folder);
    return fail(std::string("cannot start: ") + std::strerror(errno));
  }

  const std::string program = folder + "/" + dist::kProgramEntry;
  setenv(dist::kLaunchedFromVariable, self.c_str(), 1);
  execv(program.c_str(), argv);
  const int reason = errno;
  kill(watcher, SIGKILL);
  close(lock);
  dist::removeTree(folder);
  return fail("cannot run " + program + ": " + std::strerror(reason));
}
