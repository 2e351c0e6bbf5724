/*
 * Spawns Xvfb and learns its display through a pipe: the child inherits the write end and reports
 * the number it chose, and the constructor turns 99 into ":99". name_ stays empty when no number
 * arrives, while pid_ alone decides whether the destructor has a child to stop and reap.
 */
#include "support/xvfb_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace testing_support {

XvfbDisplay::XvfbDisplay(int width, int height) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  const std::string displayFd = std::to_string(pipeFds[1]);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> args = {"Xvfb", "-displayfd", displayFd, "-screen", "0", screen,
                                   "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end has to go: with it open, a server that died early would not
  // produce end of file, and the loop below would sit out its 30 seconds.
  close(pipeFds[1]);

  // The server writes its display number and a line end once it accepts connections.
  std::string number;
  pollfd ready{pipeFds[0], POLLIN, 0};
  while (pid_ > 0 && poll(&ready, 1, 30000) == 1) {
    char c = 0;
    if (read(pipeFds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(pipeFds[0]);
  if (!number.empty()) name_ = ":" + number;
}

XvfbDisplay::~XvfbDisplay() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

}  // namespace testing_support
