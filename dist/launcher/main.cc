// The distributable's entry: checks for a display, unpacks the installer and runs it in this
// same process (so its process id, window and exit code are those of the file the user
// started). The installer runs from a sealed memory file: nothing is written to disk and
// nothing is left behind. Where memory files cannot be run (or WAYLOFT_DIST_RUN_FROM=folder
// asks), it is unpacked into a private run folder instead, which a small watcher process
// removes when the installer ends; folders of killed runs are removed by the next start.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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

bool environmentIs(const char* name, const char* value) {
  const char* set = std::getenv(name);
  return set != nullptr && std::strcmp(set, value) == 0;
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

std::string cannotRunFrom(const std::string& folder, int reason) {
  struct statvfs info {};
  if (reason == EACCES && statvfs(folder.c_str(), &info) == 0 && (info.f_flag & ST_NOEXEC) != 0) {
    return "cannot run the installer from " + folder +
           ": its file system is mounted noexec; set TMPDIR to a folder that allows running programs";
  }
  return "cannot run " + folder + "/" + dist::kProgramEntry + ": " + std::strerror(reason);
}

int runFromFolder(const dist::Payload& payload, char** argv) {
  const std::string base = dist::privateBaseFolder(true);
  if (base.empty()) return fail("no private folder for its files under XDG_RUNTIME_DIR or the temporary folder");
  std::string folder;
  const int lock = dist::makeLockedRunFolder(base, folder);
  if (lock < 0) return fail("cannot make a private folder under " + base + ": " + std::strerror(errno));
  std::string error;
  if (dist::writeToFolder(payload, folder, error) != 0) {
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
  execv(program.c_str(), argv);
  const int reason = errno;
  kill(watcher, SIGKILL);
  close(lock);
  const std::string message = cannotRunFrom(folder, reason);
  dist::removeTree(folder);
  return fail(message);
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  if (!environmentIs("WAYLOFT_UI_BACKEND", "headless") && !dist::graphicalDisplayAnswers()) {
    return fail("no graphical display (DISPLAY or WAYLAND_DISPLAY) answers; start the installer from your desktop session");
  }
  const std::string self = ownPath();
  if (self.empty()) return fail("cannot find its own file (/proc is not mounted?)");
  setenv(dist::kLaunchedFromVariable, self.c_str(), 1);
  // Folders of killed runs that unpacked to disk, when there is a place for them at all.
  if (const std::string base = dist::privateBaseFolder(false); !base.empty()) dist::removeLeftoverRunFolders(base);

  std::string error;
  if (!environmentIs("WAYLOFT_DIST_RUN_FROM", "folder")) {
    dist::Payload payload;
    if (payload.read(self, dist::Payload::Memory::kRunnable, error) != 0) return fail(error);
    const int program = payload.releaseProgram();
    if (program >= 0) {
      fexecve(program, argv, environ);
      close(program);
    }
    // Memory files cannot be run here (or the payload is more than the program): unpacked
    // again, to disk.
  }
  dist::Payload payload;
  if (payload.read(self, dist::Payload::Memory::kPlain, error) != 0) return fail(error);
  return runFromFolder(payload, argv);
}
