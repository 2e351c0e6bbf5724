/*
 * Builds a throwaway desktop around the real installer program and lets a test drive it from
 * outside. The constructor brings up the display, then the local services, and last composes the
 * environment that start() hands to each installer process. From then on the session knows the
 * installer by what it leaves behind: exit status, captured output, log files, X windows, entries
 * in /proc and requests the services received. The wait methods poll against a steady-clock
 * deadline and look at least once, even with a zero timeout. The pids in started_ link start(),
 * waitForExit() and the destructor, which ends those still listed.
 */
#include "tests/e2e/installer_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string. Binary mode matters because the setup
// program is read through here as well as text.
std::string readAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// GoogleTest has no current test outside a test body and its fixture, for example in suite-wide
// set-up, hence the fallback name.
std::string currentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return info ? std::string(info->test_suite_name()) + "." + info->name() : "session";
}

}  // namespace

// Each failing step sets error_ and returns at once, so the members of later steps stay null and
// environment_ stays empty; check ready() before using the rest.
InstallerSession::InstallerSession(DisplayServer server) {
  const auto& root = temp_.path();
  for (const char* folder : {"tmp", "desktop", "registry", "programs", "home"}) {
    std::filesystem::create_directories(root / folder);
  }
  // The runtime folder must exist before Weston is started on it, and the XDG specification wants
  // it open to its owner only, whatever the umask.
  std::filesystem::create_directories(root / "runtime");
  ::chmod((root / "runtime").c_str(), 0700);

  std::map<std::string, std::string> settings;
  if (server == DisplayServer::Wayland) {
    weston_ = std::make_unique<testing_support::WestonDisplay>(root / "runtime", WAYLOFT_E2E_WESTON_SEAT);
    if (!weston_->ok()) {
      error_ = "weston did not start: " + weston_->log();
      return;
    }
    settings["WAYLAND_DISPLAY"] = weston_->socketName();
    settings["GDK_BACKEND"] = "wayland";
  } else {
    xvfb_ = std::make_unique<testing_support::XvfbDisplay>();
    if (!xvfb_->ok()) {
      error_ = "Xvfb did not start";
      return;
    }
    x_ = std::make_unique<ui_drive::XSession>(xvfb_->name());
    if (!x_->ok()) {
      error_ = "cannot open the private display";
      return;
    }
    settings["DISPLAY"] = xvfb_->name();
  }

  stage_ = std::make_unique<stage::Stage>();
  stage_->addFile(kSetupName, readAll(WAYLOFT_E2E_DEMO_SETUP));
  stage::DownloaderAnswer answer;
  answer.elements = {{"Software_id", "12"},
                     {"Software_name", "Wayloft"},
                     {"Software_version", "1.0.0.0"},
                     {"Process_name", "Wayloft.exe"},
                     {"Download_url", std::string("${https}/") + kSetupName},
                     {"Md5", std::string("${md5:") + kSetupName + "}"},
                     // An ".exe" here makes the run an installation, not a package download.
                     {"Extra_download_url", std::string("${https}/") + kSetupName},
                     {"Md5_extra", std::string("${md5:") + kSetupName + "}"}};
  stage_->setDownloader("327", answer);
  stage_->setDownloader("327/2", answer);
  std::string why;
  if (stage_->start(&why) != stage::kStarted) {
    error_ = "the stage did not start: " + why;
    return;
  }

  // insert() leaves keys that are already present alone, so the display settings chosen above stay
  // as they are.
  settings.insert({
      {"NO_AT_BRIDGE", "1"},
      {"HOME", (root / "home").string()},
      {"TMPDIR", (root / "tmp").string()},
      {"XDG_DESKTOP_DIR", (root / "desktop").string()},
      {"XDG_RUNTIME_DIR", (root / "runtime").string()},
      {"WAYLOFT_REGISTRY_DIR", (root / "registry").string()},
      {"WAYLOFT_PROGRAM_FILES_DIR", (root / "programs").string()},
      {"WAYLOFT_TRUST_ROOTS", WAYLOFT_E2E_DEMO_CA},
      {"WAYLOFT_UI_BACKEND", "gtk"},
      {"WAYLOFT_DEMO_SETUP_SECONDS", "1"},
      // The program ends without unwinding its threads; leaks are the unit suites' to find.
      {"ASAN_OPTIONS", "detect_leaks=0"},
  });
  // Assignment, unlike the insert above, lets the stage's values replace any setting of the same
  // name.
  for (const auto& line : stage_->environment()) settings[line.name] = line.value;
  // The test's own environment is inherited except for names set above. The three display names
  // are tested separately because a session sets only some of them: on X, an inherited
  // WAYLAND_DISPLAY is in no setting and would otherwise leak through.
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    // Only the session's own display is reachable.
    if (!settings.count(name) && name != "WAYLAND_DISPLAY" && name != "DISPLAY" && name != "GDK_BACKEND")
      environment_.push_back(text);
  }
  for (const auto& [name, value] : settings) environment_.push_back(name + "=" + value);
}

InstallerSession::~InstallerSession() {
  // The product was started by the installer; its process is ended here as well.
  if (auto product = waitForProduct(0ms)) started_.push_back(*product);
  // Signal 0 only asks whether the pid exists. WNOHANG keeps the destructor from blocking.
  for (pid_t pid : started_) {
    if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, WNOHANG);
  }
  // Null when the constructor gave up before creating the stage.
  if (stage_) stage_->stop();
}

void InstallerSession::setEnvironment(const std::string& name, const std::string& value) {
  // The "=" in the prefix confines the match to the whole name: setting TMP leaves TMPDIR alone.
  std::erase_if(environment_, [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
  if (!value.empty()) environment_.push_back(name + "=" + value);
}

pid_t InstallerSession::start(const std::vector<std::string>& arguments) {
  std::vector<std::string> args = {WAYLOFT_E2E_INSTALLER};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv and envp hold pointers into args and environment_, so neither may change between here and
  // the spawn.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& entry : environment_) envp.push_back(entry.data());
  envp.push_back(nullptr);

  // Numbered by the runs recorded so far, so a second start writes installer-1.out and leaves
  // installer-0.out readable.
  const std::string output = (temp_.path() / ("installer-" + std::to_string(outputs_.size()) + ".out")).string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Duplicating descriptor 1 after it is opened makes both streams share one file offset, so they
  // interleave instead of overwriting each other.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // posix_spawn returns its error number directly. A failed start yields -1 and is not recorded.
  if (posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid > 0) {
    started_.push_back(pid);
    outputs_[pid] = output;
  }
  return pid;
}

std::string InstallerSession::output(pid_t pid) const {
  const auto found = outputs_.find(pid);
  return found == outputs_.end() ? std::string() : readAll(found->second);
}

void InstallerSession::kill(pid_t pid) {
  ::kill(pid, SIGKILL);
  // Collects the killed child and takes its pid off started_, so the destructor won't signal that
  // number again.
  waitForExit(pid, 10s);
}

// A death by signal is reported as shells do, 128 plus the signal: SIGKILL (9) gives 137. Nothing
// is returned on timeout, or at once when waitpid fails because the pid is no child left to wait
// for.
std::optional<int> InstallerSession::waitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      started_.erase(std::remove(started_.begin(), started_.end(), pid), started_.end());
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (done < 0 || std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

bool InstallerSession::running(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == 0;
}

std::string InstallerSession::logText() const {
  std::vector<std::filesystem::path> logs;
  std::error_code error;
  // With the error code, a folder that does not exist yet gives an empty loop instead of an
  // exception, so the log is simply empty before the first run writes one.
  for (const auto& entry : std::filesystem::directory_iterator(
           temp_.path() / "tmp" / ("wayloft-" + std::to_string(::getuid())) / "wayloft_wayloft_64", error)) {
    if (entry.path().extension() == ".log") logs.push_back(entry.path());
  }
  // Directory order is unspecified; sorting by path keeps the joined text stable between calls.
  std::sort(logs.begin(), logs.end());
  std::string text;
  for (const auto& log : logs) text += readAll(log);
  return text;
}

// Counts over the logs of all runs in this session, so waiting for a line of a second run needs a
// higher `occurrences` if the first run wrote it too.
bool InstallerSession::waitForLog(const std::string& text, std::chrono::milliseconds timeout, int occurrences) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string log = logText();
    int found = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++found;
    if (found >= occurrences) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(100ms);
  }
}

std::optional<ui_drive::XWindowId> InstallerSession::mainWindow(pid_t pid, std::chrono::milliseconds timeout) {
  if (!x_) return std::nullopt;
  return x_->waitForWindow(kMainTitle, pid, timeout);
}

// The window gets up to 10 seconds to appear. On Wayland mainWindow() finds none, so the result is
// false.
bool InstallerSession::click(pid_t pid, ui_drive::MainWindowState state, const std::string& control) {
  const auto place = geometry_.mainWindow(state, control);
  const auto window = mainWindow(pid, 10s);
  return place && window && x_->click(*window, place->center());
}

bool InstallerSession::clickInBox(int kind, const std::string& control) {
  if (!x_) return false;
  const auto place = geometry_.messageBox(kind, control);
  const auto window = x_->waitForWindow(kBoxTitle, 0, 20s);
  return place && window && x_->click(*window, place->center());
}

void InstallerSession::screenshot(const std::string& name) {
  if (!x_) return;
  const std::filesystem::path folder = WAYLOFT_E2E_SCREENSHOTS;
  // The name starts with suite and test, as in Suite.Case-done.png; reusing a name within one test
  // gives the same path.
  x_->savePng(0, folder / (currentTestName() + "-" + name + ".png"));
}

std::optional<pid_t> InstallerSession::waitForProduct(std::chrono::milliseconds timeout) {
  const std::filesystem::path exe = temp_.path() / "programs" / "Corvane" / "Wayloft" / "Wayloft.exe";
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
      std::error_code ignored;
      // The kernel's exe link names the running file by its full path, and the session's own
      // temporary folder in it tells this product from another session's. A link that cannot be
      // read gives an empty path, which never matches.
      if (std::filesystem::read_symlink(entry.path() / "exe", ignored) == exe) return std::stoi(name);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(100ms);
  }
}

// Labels keep the order in which the stage lists the requests, repeats included, so a test can
// check sequence and count.
std::vector<std::string> InstallerSession::eventLabels(const std::string& category, const std::string& action) const {
  std::vector<std::string> labels;
  for (const auto& request : stage_->requestsTo("/collect")) {
    if (request.param("ec") == category && request.param("ea") == action) labels.push_back(request.param("el"));
  }
  return labels;
}

}  // namespace e2e
