// The checks before an installation run, against real processes, folders, the registry
// stand-in and the real disk, with the window faked.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "support/log_capture.h"
#include "platform/process_launcher.h"
#include "platform/process_list.h"
#include "platform/registry.h"
#include "support/recording_event_sink.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "steps/net_frame_check.h"
#include "steps/pre_install_checks.h"

namespace {

namespace fs = std::filesystem;

// The checks run here with a window that only records what it was asked to show, an event sink
// that does the same and a free-space figure chosen by the test; folders are real, and so are
// processes unless a test supplies its own list. The fixture puts pointers to its members into
// checks_, so a test changes a member and simply calls the check again. PrepareInstallFolder joins
// the steps: space, folder, pending renames and running page. Boxes pile up in the window, so
// tests that make several calls clear them in between. The version tests at the end use no window.
class FakeWindow : public PreInstallWindow {
 public:
  void showMessageBox(int kind) override { boxes.push_back(kind); }
  std::optional<std::string> installDir() const override { return dir; }
  void showRunningPage() override { ++runningPageShown; }

  // An unset value is a window that gives no folder, which is not the same as an empty string;
  // both must lead to the path error.
  std::optional<std::string> dir;
  std::vector<int> boxes;
  int runningPageShown = 0;
};

class PreInstallChecksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.set("WAYLOFT_REGISTRY_DIR", (folder_ / "registry").string());
    checks_.window = &window_;
    checks_.events = &events_;
    checks_.processName = "Wayloft.exe";
    // The lambda reads the member when it is called, so a test can change freeBytes_ later without
    // setting the function again.
    checks_.freeSpace = [this](const std::string&) { return freeBytes_; };
    window_.dir = (folder_ / "Corvane/Wayloft").string();
  }

  testing_support::ScopedEnvironment env_;
  testing_support::TempDir folder_;
  FakeWindow window_;
  RecordingEventSink events_;
  // Four times the requirement, so that tests about other things do not fail for lack of space.
  std::optional<std::uint64_t> freeBytes_ = kRequiredFreeBytes * 4;
  // Declared last and so destroyed first, because it holds pointers to the window and the sink
  // above.
  PreInstallChecks checks_;
};

// Runs a copy of `sleep` under the given file name until the object goes.
class RunningProgram {
 public:
  explicit RunningProgram(const fs::path& path) {
    // The check goes by the name of the executable file, so the copy has to carry the product's
    // name. The 30 seconds below bound its life should the test itself be killed.
    fs::copy_file("/bin/sleep", path);
    auto launched = platform::launchProcess(path.string(), {path.string(), "30"});
    if (launched.process) process_.emplace(std::move(*launched.process));
  }
  ~RunningProgram() {
    if (!process_) return;
    kill(process_->pid(), SIGKILL);
    // kill returns before the process is gone; waiting collects it, so a later process list does
    // not show it any more.
    process_->wait();
  }
  bool started() const { return process_.has_value(); }

 private:
  std::optional<platform::ChildProcess> process_;
};

TEST_F(PreInstallChecksTest, RunningProductIsFoundByItsExactName) {
  RunningProgram product(folder_ / "Wayloft.exe");
  ASSERT_TRUE(product.started());
  LogCapture log;
  // The result answers whether the install may go on, not what the name suggests: false means that
  // the product was found and the box shown.
  EXPECT_FALSE(AppIsRunning(checks_));
  EXPECT_EQ(window_.boxes, std::vector<int>{kAppExistBox});
  const auto lines = log.messages();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("Wayloft.exe,Wayloft.exeID:", 0), 0u) << lines.back();
  const auto processes = platform::runningProcesses();
  ASSERT_TRUE(processes);
  EXPECT_TRUE(std::any_of(processes->begin(), processes->end(), [](const platform::RunningProcess& process) {
    return process.executableName == "Wayloft.exe" && process.ownedByThisUser;
  }));

  window_.boxes.clear();
  // The program still runs as Wayloft.exe, so these two calls succeed only because neither a
  // different case nor a part of the name matches.
  checks_.processName = "wayloft.exe";  // case matters
  EXPECT_TRUE(AppIsRunning(checks_));
  checks_.processName = "Wayloft";  // the whole name
  EXPECT_TRUE(AppIsRunning(checks_));
  EXPECT_TRUE(window_.boxes.empty());
}

// Without /proc (hidden here in a mount namespace of a child process) nothing tells whether the
// product runs: the install goes on, and the log says why, instead of Install doing nothing.
TEST_F(PreInstallChecksTest, WithoutAProcessListTheInstallGoesOn) {
  // Hiding /proc must not affect the test program itself, so it is done in a child. The child
  // leaves through _exit, which runs no destructors and so keeps the parent's temporary folder,
  // and its exit code names the step that failed, from 10 to 14.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The mounts are made private before /proc is covered, or the new mount could spread to the
    // namespace outside. Without the right to do this the child ends with 10.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", "/proc", "tmpfs", 0, "size=1m") != 0) {
      ::_exit(10);
    }
    // Makes sure that the list really cannot be read; otherwise the checks below would prove
    // nothing.
    if (platform::runningProcesses()) ::_exit(11);
    LogCapture log;
    // An empty function makes the check use the system's own process list.
    checks_.processes = nullptr;
    if (!AppIsRunning(checks_)) ::_exit(12);
    if (!window_.boxes.empty()) ::_exit(13);
    const auto lines = log.messages();
    const bool said = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.rfind(" Process list cannot be read", 0) == 0;
    });
    ::_exit(said ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Another user's copy of the product blocks a machine-wide install only: installed per user
// (in the home folder), it is that user's own install, which this user could not close.
TEST_F(PreInstallChecksTest, AnotherUsersRunningProductCountsOnlyForMachineWideInstalls) {
  // "Per user" is decided by whether the target lies under HOME. The folder home2 begins with the
  // same letters as home but is not inside it, so it counts as machine-wide.
  env_.set("HOME", (folder_ / "home").string());
  const struct Case {
    const char* what;
    bool ownProcess;
    fs::path dir;
    bool mayInstall;
  } cases[] = {
      {"own copy, per-user install", true, folder_ / "home/.local/opt/Wayloft", false},
      {"other user's copy, per-user install", false, folder_ / "home/.local/opt/Wayloft", true},
      {"other user's copy, machine-wide install", false, folder_ / "opt/Wayloft", false},
      {"other user's copy, folder beside the home", false, folder_ / "home2/Wayloft", false},
      {"own copy, machine-wide install", true, folder_ / "opt/Wayloft", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.dir = c.dir.string();
    window_.boxes.clear();
    // The list stands in for the system's, because a test cannot easily start a process as another
    // user. c is captured by reference, which holds because the list is used only within this
    // round.
    checks_.processes = [&c] {
      return std::optional<std::vector<platform::RunningProcess>>(
          {{1, "bash", true}, {4242, "Wayloft.exe", c.ownProcess}});
    };
    EXPECT_EQ(AppIsRunning(checks_), c.mayInstall);
    EXPECT_EQ(window_.boxes.empty(), c.mayInstall);
  }
}

TEST_F(PreInstallChecksTest, SpaceMustBeMoreThan300MiB) {
  // The limit itself is not enough: kRequiredFreeBytes fails and one byte more passes. An unknown
  // amount of free space counts as too little.
  struct Case {
    std::optional<std::uint64_t> free;
    bool passes;
  } cases[] = {{kRequiredFreeBytes, false}, {kRequiredFreeBytes + 1, true}, {0, false}, {std::nullopt, false}};
  int number = 0;
  for (const auto& c : cases) {
    freeBytes_ = c.free;
    // Each case gets a folder of its own, or one made by a passing case would make a later check
    // for "not made" fail.
    window_.dir = (folder_ / ("case" + std::to_string(++number)) / "Wayloft").string();
    window_.boxes.clear();
    EXPECT_EQ(CheckDiskSpace(checks_, *window_.dir), c.passes);
    EXPECT_EQ(window_.boxes, c.passes ? std::vector<int>{} : std::vector<int>{kNoEnoughSpaceBox});
    // The space check comes first: nothing is made when it fails.
    window_.boxes.clear();
    EXPECT_EQ(PrepareInstallFolder(checks_), c.passes);
    EXPECT_EQ(fs::is_directory(*window_.dir), c.passes);
  }
}

TEST_F(PreInstallChecksTest, FolderIsMadeAndTheRunningPageShown) {
  EXPECT_TRUE(PrepareInstallFolder(checks_));
  EXPECT_TRUE(fs::is_directory(*window_.dir));
  EXPECT_EQ(window_.runningPageShown, 1);
  EXPECT_TRUE(window_.boxes.empty());
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(PreInstallChecksTest, UnusableFolderShowsThePathError) {
  testing_support::writeFile(folder_ / "blocker", "a file where a folder should be");
  // No folder, an empty one, one below a plain file, where no folder can be made, and one with a
  // quote, which the command line refuses.
  const std::optional<std::string> folders[] = {
      std::nullopt, std::string(), (folder_ / "blocker/Wayloft").string(), (folder_ / "a\"b/Wayloft").string()};
  for (const auto& dir : folders) {
    window_.dir = dir;
    window_.boxes.clear();
    EXPECT_FALSE(PrepareInstallFolder(checks_)) << dir.value_or("(none)");
    EXPECT_EQ(window_.boxes, std::vector<int>{kPathErrorBox}) << dir.value_or("(none)");
  }
  // A file system would accept the quote, so this shows that the name was refused before anything
  // was made.
  EXPECT_FALSE(fs::exists(folder_ / "a\"b"));
  EXPECT_EQ(window_.runningPageShown, 0);
}

// A folder so long that the setup's command line could never hold it is refused before any
// download, with the path box, and is not made; one that fits goes on.
TEST_F(PreInstallChecksTest, FolderTooLongForTheSetupsCommandLine) {
  InstallerCommandLineInputs inputs;
  inputs.softwareName = "Wayloft";
  inputs.temporaryFolder = "/tmp";
  checks_.installerInputs = inputs;
  // Five parts of 200 bytes: a path the file system takes, the command line cannot.
  const fs::path tooLong = folder_ / "a";
  fs::path dir = tooLong;
  // Five parts and their separators add 1005 characters, though each part alone is short enough
  // for a folder name.
  for (int part = 0; part < 5; ++part) dir /= std::string(200, 'x');
  window_.dir = (dir / "Wayloft").string();
  EXPECT_FALSE(PrepareInstallFolder(checks_));
  EXPECT_EQ(window_.boxes, std::vector<int>{kPathErrorBox});
  // This is the first new folder on the path, so its absence shows that no part of the path was
  // made.
  EXPECT_FALSE(fs::exists(tooLong));

  window_.boxes.clear();
  window_.dir = (folder_ / std::string(200, 'x') / "Wayloft").string();
  EXPECT_TRUE(PrepareInstallFolder(checks_));
  EXPECT_TRUE(window_.boxes.empty());
}

TEST_F(PreInstallChecksTest, PendingRenameIntoTheFolderIsReported) {
  const platform::RegistryKeyPath key{platform::RegistryRoot::LocalMachine,
                                      "SYSTEM\\CurrentControlSet\\Control\\Session Manager"};
  const std::string dir = *window_.dir;
  // The value holds pairs of source and target, where an empty target means that the file is
  // deleted at the next start. The sibling folder shows that the text alone is not enough: a match
  // needs a separator right after the folder's name.
  struct Case {
    std::vector<std::string> renames;
    bool pending;
  } cases[] = {
      {{}, false},
      {{"\\??\\" + dir + "/old.dll", ""}, true},
      {{"/elsewhere/a", "", "\\??\\" + dir + "/sub/b.dll", ""}, true},
      {{"\\??\\" + dir + "Beta/a.dll", ""}, false},  // a sibling folder
      {{"\\??\\" + dir, ""}, false},                 // the folder itself, no file in it
  };
  EXPECT_FALSE(HasPendingRename(dir));  // no value at all
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::writeRegistryMultiString(key, "PendingFileRenameOperations", c.renames));
    EXPECT_EQ(HasPendingRename(dir), c.pending) << (c.renames.empty() ? "" : c.renames[0]);
  }
  RecordingEventSink events;
  checks_.events = &events;
  // The value left by the last case names only the folder itself, so no event is expected here.
  EXPECT_TRUE(PrepareInstallFolder(checks_));  // the run still goes on
  EXPECT_TRUE(events.events().empty());
  ASSERT_TRUE(platform::writeRegistryMultiString(key, "PendingFileRenameOperations", {dir + "/x.dll", ""}));
  EXPECT_TRUE(PrepareInstallFolder(checks_));
  EXPECT_EQ(events.events(),
            (std::vector<RecordingEventSink::Event>{{"Other", "ProcessNeedRestartSign", "", false}}));
}

TEST_F(PreInstallChecksTest, ServiceOfTheProduct) {
  EXPECT_EQ(productServiceName(6), "CorvaneWinAdService");
  EXPECT_EQ(productServiceName(105), "CorvaneDataRecoveryService");
  EXPECT_EQ(productServiceName(7), "");
  checks_.softwareId = 7;
  // A product without a service has nothing to stop, which counts as success.
  EXPECT_EQ(StopProductService(checks_), 0);
  // Without a service manager on the bus the open fails.
  env_.set("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + (folder_ / "no-bus").string());
  checks_.softwareId = 6;
  EXPECT_EQ(StopProductService(checks_), 1);
}

TEST(NetFrameCheckTest, VersionsCompareByParts) {
  // order is the sign of a compared with b. Parts compare as numbers, so 4.10 is above 4.9;
  // missing parts and the x in 4.x count as 0. Only four parts count, which makes 4.8.0.0.9 equal
  // to 4.8.
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"4.7.03062", "4.8", -1}, {"4.8.04084", "4.6.1", 1}, {"4.8", "4.8", 0},   {"4.8", "4.8.0.0", 0},
               {"", "4.8", -1},          {"4.10", "4.9", 1},         {"4.8\r\n", "4.8", 0}, {"4.8.0.0.9", "4.8", 0},
               {"4.x", "4.0", 0}};
  for (const auto& c : cases) EXPECT_EQ(compareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

TEST(NetFrameCheckTest, RequiredAgainstInstalled) {
  testing_support::ScopedEnvironment env;
  testing_support::TempDir folder;
  env.set("WAYLOFT_REGISTRY_DIR", (folder / "registry").string());
  const platform::RegistryKeyPath key{platform::RegistryRoot::LocalMachine,
                                      "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client"};
  const std::string dir = folder.path().string();
  EXPECT_FALSE(WillShowNetFrameCheck(dir));  // no file

  // Where the key must be ignored, the installed version is 4.0, below the 4.8 in the file, so
  // reading the key by mistake would turn the expected false into true.
  struct Case {
    const char* file;
    std::optional<std::string> installed;
    bool shows;
  } cases[] = {
      {"[Settings]\r\nNetFrameworkVersion=4.8\r\n[Text]\r\n", "4.7.03062", true},
      {"[Settings]\nNetFrameworkVersion=4.6.1\n", "4.8.04084", false},
      {"[Settings]\nNetFrameworkVersion=4.8\n", "4.8", false},
      {"[Settings]\nNetFrameworkVersion=4.8\n", std::nullopt, true},  // nothing installed
      {"NetFrameworkVersion=4.8\n[Settings]\n", "4.0", false},       // outside the section
      {"[Settings]\n[Text]\nNetFrameworkVersion=4.8\n", "4.0", false},
      {"[Settings]\n NetFrameworkVersion=4.8\n", "4.0", false},  // the key is exact
      {"\xEF\xBB\xBF[Settings]\nTitle=x\nNetFrameworkVersion=4.5.2\n", "4.5.1", true},
  };
  for (const auto& c : cases) {
    testing_support::writeFile(folder / "NetFrameCheck.db", c.file);
    // The registry value outlives a round, so a case without an installed version has to delete
    // what the one before it wrote.
    if (c.installed) ASSERT_TRUE(platform::writeRegistryString(key, "Version", *c.installed));
    else platform::deleteRegistryValue(key, "Version");
    EXPECT_EQ(WillShowNetFrameCheck(dir), c.shows) << c.file;
  }
  // The file of the last case is still there. Its byte order mark stands right before the section
  // name and must not hide the section.
  EXPECT_EQ(requiredNetFrameVersion(dir), "4.5.2");
}

}  // namespace
