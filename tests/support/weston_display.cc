/*
 * Starts weston as a child process with the test's seat module loaded, waits until its desktop is
 * usable, then drives it by writing text lines into a FIFO which that module reads. Window
 * positions come back the other way, through a file that views() waits for. ok_ turns true once
 * start-up is seen to finish, and the destructor stops and reaps the child.
 */
#include "support/weston_display.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace testing_support {

using namespace std::chrono_literals;

WestonDisplay::WestonDisplay(const std::filesystem::path& runtimeFolder, const std::string& seatModule, int width,
                             int height)
    : runtime_(runtimeFolder), control_(runtimeFolder / "seat-control") {
  // Made before the spawn, because the module opens it while loading. An existing file of that
  // name makes this fail and leaves ok_ false, so each display needs a fresh runtime folder.
  if (::mkfifo(control_.c_str(), 0600) != 0) return;
  std::vector<std::string> args = {"weston", "--backend=headless-backend.so", "--shell=desktop-shell.so",
                                   "--socket=" + socket_, "--idle-time=0", "--no-config",
                                   "--width=" + std::to_string(width), "--height=" + std::to_string(height),
                                   "--modules=" + seatModule, "--log=" + (runtime_ / "weston.log").string()};
  std::vector<char*> argv;
  // argv points into the strings of args, so args must be complete by now and outlive the spawn;
  // envp relies on environment in the same way.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"XDG_RUNTIME_DIR=" + runtime_.string(),
                                          "WAYLOFT_WESTON_SEAT_CONTROL=" + control_.string()};
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // Not nested in whatever display the test itself runs under.
    if (name != "XDG_RUNTIME_DIR" && name != "WAYLAND_DISPLAY" && name != "DISPLAY") environment.push_back(text);
  }
  std::vector<char*> envp;
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (posix_spawnp(&pid_, "weston", &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // Ready once the socket is there and the shell has mapped its panel.
  for (int i = 0; pid_ > 0 && i < 300 && !ok_; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child has exited and been reaped, so its id is forgotten; otherwise the destructor
      // would signal and wait for a process that is gone.
      pid_ = -1;
      break;
    }
    ok_ = std::filesystem::exists(runtime_ / socket_) && log().find("launching") != std::string::npos;
    // 300 rounds of 50 ms give start-up about 15 seconds.
    if (!ok_) std::this_thread::sleep_for(50ms);
  }
}

WestonDisplay::~WestonDisplay() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
}

std::string WestonDisplay::log() const {
  std::ifstream in(runtime_ / "weston.log");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WestonDisplay::command(const std::string& line) {
  const int fd = ::open(control_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  // The module runs a command when it finds the line end, so text without one would sit in its
  // buffer.
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
  ::close(fd);
}

void WestonDisplay::movePointer(int x, int y) { command("motion " + std::to_string(x) + " " + std::to_string(y)); }
void WestonDisplay::pressButton() { command("press"); }
void WestonDisplay::releaseButton() { command("release"); }

std::vector<WestonDisplay::View> WestonDisplay::views() {
  const std::filesystem::path answer = runtime_ / "seat-views";
  // An answer left by an earlier call would end the wait below at once and report old positions.
  std::filesystem::remove(answer);
  command("views " + answer.string());
  std::vector<View> found;
  // The module renames the finished file into place, so a file that exists is complete. After
  // about 2 seconds without one, the open fails and the result is empty.
  for (int i = 0; i < 100 && !std::filesystem::exists(answer); ++i) std::this_thread::sleep_for(20ms);
  std::ifstream in(answer);
  View view;
  while (in >> view.x >> view.y >> view.width >> view.height) {
    // The title is the rest of the line and may hold spaces: "10 20 300 200 My app" leaves " My
    // app", from which the separating space is then cut.
    std::getline(in, view.title);
    if (!view.title.empty() && view.title.front() == ' ') view.title.erase(0, 1);
    found.push_back(view);
  }
  return found;
}

}  // namespace testing_support
