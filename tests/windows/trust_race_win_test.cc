// The Windows trust races under Wine, each watcher a real Windows process (race_watcher.cc) that
// acts the moment the verification record appears: the same user writing over, renaming over or
// deleting the checked setup; another process swapping the download folder for its own holding a
// genuine signed copy and then rewriting that copy; and one replacing a folder above the download
// with a link to its own folder (a junction where the system makes them; Wine 8 makes none, so
// its stand-in is a link of the host's file system, which Wine shows as a reparse point). The
// victim walks the install thread's steps: hold the setup, its MD5 and record, its signature,
// the start. What runs must be the checked bytes or nothing. A few runs each here; `make
// soak-trust` runs each WAYLOFT_TRUST_RACE_RUNS times (100).
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

#include "download/download_impl.h"
#include "download_test_timings.h"
#include "host_path.h"
#include "platform/file_md5.h"
#include "platform/sealed_program.h"
#include "platform/win/wide_text.h"
#include "steps/installer_invocation.h"
#include "support/recording_event_sink.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "system/signature_verification.h"

namespace {

namespace fs = std::filesystem;
using windows_test::hostPath;

const std::string kSignedSetup = hostPath(WAYLOFT_DEMO_SETUP_WIN);
const std::string kWatcher = hostPath(WAYLOFT_RACE_WATCHER);
constexpr char kSetupName[] = "wayloft_setup.exe";
constexpr char kVersion[] = "2.7.11.1";

int runsOfEachRace() {
  const char* runs = std::getenv("WAYLOFT_TRUST_RACE_RUNS");
  return runs != nullptr && std::atoi(runs) > 0 ? std::atoi(runs) : 3;
}

// A watcher process, ended (if still there) when the object goes.
class Watcher {
 public:
  explicit Watcher(const std::vector<std::string>& arguments) {
    std::wstring line = L"\"" + platform::win::wide(kWatcher) + L"\"";
    for (const std::string& argument : arguments) line += L" \"" + platform::win::wide(argument) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(platform::win::wide(kWatcher).c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       nullptr, &startup, &info_)) {
      CloseHandle(info_.hThread);
    }
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    if (!info_.hProcess) return;
    TerminateProcess(info_.hProcess, 1);
    WaitForSingleObject(info_.hProcess, INFINITE);
    CloseHandle(info_.hProcess);
  }
  // Started, and ready once `report` exists (the watcher makes it first thing); waits up to 60 s.
  bool ready(const fs::path& report) {
    for (int i = 0; i < 6000 && info_.hProcess && !fs::exists(report); ++i) Sleep(10);
    return fs::exists(report);
  }
  // Waits for its own end (it ends by itself once done); false when it had not within the limit.
  bool ended(DWORD milliseconds = 60000) { return WaitForSingleObject(info_.hProcess, milliseconds) == WAIT_OBJECT_0; }

 private:
  PROCESS_INFORMATION info_{};
};

// How one run ended.
struct Outcome {
  bool installed = false;  // the setup ran to its end and installed the signed product
  int refusal = 0;         // errno of the hold or the start that was refused, else 0
  std::string step;        // where it was refused
};

class WinTrustRace : public ::testing::Test {
 protected:
  WinTrustRace() {
    env_.set("WAYLOFT_DEMO_SETUP_SECONDS", "0");
    env_.set("WAYLOFT_RACE_MARKER", marker().string());
  }
  ~WinTrustRace() override {
    std::printf("[ counts   ] %s\n", tally());
  }

  fs::path marker() const { return dir_ / "foreign-ran.txt"; }
  fs::path installDir(int run) const { return dir_ / ("Program Files " + std::to_string(run)) / "Wayloft"; }

  // The install thread's steps from the finished download to the setup's end. The setup stays
  // held until the next run, as the install thread holds it until the setup has ended.
  Outcome installFrom(const std::string& setup, int run) {
    Outcome outcome;
    int error = 0;
    held_.reset();
    held_ = platform::SealedProgram::load(setup, &error);
    if (!held_) return {false, error, "hold"};
    const platform::SealedProgram& held = *held_;
    CDownLoadImpl driver(events_, download_test::testTimings());
    EXPECT_EQ(driver.checkMD5Digest(setup, platform::md5Hex(held), genuineMd5_, "", kVersion), 1);
    if (!FuntionImpl::VerifyEmbeddedSignature(held)) return {false, EPERM, "signature"};
    InstallerCommandLineInputs in;
    in.installDir = installDir(run).string();
    in.languageIndex = 3;
    in.downloaderId = 327;
    in.softwareName = "Wayloft";
    in.spTrackEnabled = false;
    in.ownFileName = "Wayloft-online-setup.exe";
    auto installer = RunInstaller(setup, BuildInstallerCommandLine(in, &events_), &held, &error);
    if (!installer) return {false, error, "start"};
    installer->wait();
    outcome.installed = installer->exitStatus() == 0 && fs::is_regular_file(installDir(run) / "Wayloft.exe");
    return outcome;
  }

  // Each run: nothing of the watcher's ran, and the run either installed the signed product or
  // was refused before anything started: the setup not held, or its start refused (a path led
  // elsewhere, or nowhere while the watcher was between its moves). Never the signature: the held
  // bytes do not change.
  void expectOnlyCheckedBytes(const Outcome& outcome, int run, const std::string& watcherSaid, bool tallyWatcher = true) {
    EXPECT_FALSE(fs::exists(marker())) << "the watcher's program ran; it said: " << watcherSaid;
    if (outcome.installed) {
      EXPECT_TRUE(FuntionImpl::VerifyEmbeddedSignature((installDir(run) / "Wayloft.exe").string()));
      ++counts_["installed from the checked bytes"];
    } else {
      EXPECT_NE(outcome.step, "signature") << "the watcher said: " << watcherSaid;
      ++counts_["refused at " + outcome.step + " (" + std::to_string(outcome.refusal) + ")"];
    }
    if (tallyWatcher) ++counts_["watcher: " + watcherSaid.substr(0, watcherSaid.find('\n'))];
  }

  static std::string said(const fs::path& report) {
    return fs::exists(report) ? testing_support::readFile(report) : std::string("nothing");
  }

  const char* tally() {
    text_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (const auto& [what, count] : counts_) text_ += "; " + what + ": " + std::to_string(count);
    return text_.c_str();
  }

  testing_support::TempDir dir_;
  testing_support::ScopedEnvironment env_;
  RecordingEventSink events_;
  const std::string genuineMd5_ = platform::fileMd5Hex(kSignedSetup);
  std::optional<platform::SealedProgram> held_;
  std::map<std::string, int> counts_;
  std::string text_;
};

TEST_F(WinTrustRace, WritingRenamingOrDeletingTheCheckedSetupNeverGetsItsBytesRun) {
  const std::string genuine = testing_support::readFile(kSignedSetup);
  for (int run = 0; run < runsOfEachRace(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const fs::path folder = dir_ / ("rewrite " + std::to_string(run));
    fs::create_directories(folder);
    const fs::path setup = folder / kSetupName;
    fs::copy_file(kSignedSetup, setup);
    const fs::path stop = folder / "stop";
    const fs::path report = folder / "report.txt";
    Watcher watcher({"rewrite", setup.string(), stop.string(), report.string()});
    ASSERT_TRUE(watcher.ready(report));
    Outcome outcome = installFrom(setup.string(), run);
    testing_support::writeFile(stop, "");
    ASSERT_TRUE(watcher.ended());
    const std::string watcherSaid = said(report);
    expectOnlyCheckedBytes(outcome, run, watcherSaid, false);
    EXPECT_TRUE(outcome.installed) << outcome.step << ": " << outcome.refusal;
    // It tried while the setup was held, and not one write, rename or delete got through.
    long tries = 0, wrote = -1, renamed = -1, replaced = -1;
    ASSERT_EQ(std::sscanf(watcherSaid.c_str(), "tries %ld wrote %ld renamed %ld replaced %ld", &tries, &wrote, &renamed,
                          &replaced), 4) << watcherSaid;
    EXPECT_GT(tries, 0) << watcherSaid;
    EXPECT_EQ(wrote + renamed + replaced, 0) << watcherSaid;
    counts_["watcher rounds (a write, a rename and a delete each)"] += static_cast<int>(tries);
    counts_["watcher changes that got through"] += static_cast<int>(wrote + renamed + replaced);
  }
}

TEST_F(WinTrustRace, SwappingTheDownloadFolderNeverGetsItsBytesRun) {
  for (int run = 0; run < runsOfEachRace(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const fs::path folder = dir_ / ("swap " + std::to_string(run)) / "dl";
    const fs::path own = dir_ / ("swap " + std::to_string(run)) / "mine";
    fs::create_directories(folder);
    fs::create_directories(own);
    fs::copy_file(kSignedSetup, folder / kSetupName);
    fs::copy_file(kSignedSetup, own / kSetupName);
    const fs::path report = folder.parent_path() / "report.txt";
    Watcher watcher({"swap", folder.string(), own.string(), kSetupName, report.string()});
    ASSERT_TRUE(watcher.ready(report));
    const Outcome outcome = installFrom((folder / kSetupName).string(), run);
    ASSERT_TRUE(watcher.ended());
    expectOnlyCheckedBytes(outcome, run, said(report));
  }
}

TEST_F(WinTrustRace, ALinkPutAboveTheDownloadFolderNeverGetsItsBytesRun) {
  for (int run = 0; run < runsOfEachRace(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const fs::path top = dir_ / ("link " + std::to_string(run)) / "top";
    const fs::path own = dir_ / ("link " + std::to_string(run)) / "mine";
    fs::create_directories(top / "dl");
    fs::create_directories(own / "dl");
    fs::copy_file(kSignedSetup, top / "dl" / kSetupName);
    fs::copy_file(kWatcher, own / "dl" / kSetupName);
    const fs::path report = top.parent_path() / "report.txt";
    Watcher watcher({"link", top.string(), own.string(), report.string()});
    ASSERT_TRUE(watcher.ready(report));
    const Outcome outcome = installFrom((top / "dl" / kSetupName).string(), run);
    ASSERT_TRUE(watcher.ended());
    expectOnlyCheckedBytes(outcome, run, said(report));
    Watcher unlink({"unlink", top.string()});
    ASSERT_TRUE(unlink.ended());
  }
}

}  // namespace
