// The product installer's command line, and running the real signed demo setup with it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "support/log_capture.h"
#include "platform/positioned_file.h"
#include "platform/sealed_program.h"
#include "platform/windows_command_line.h"
#include "support/recording_event_sink.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "steps/installer_invocation.h"
#include "steps/sub_program_lists.h"

namespace {

namespace fs = std::filesystem;

// These tests cover how the product installer's command line is put together and what a demo setup
// does when started with it. The line tests begin with sampleInputs, change a field or two and
// compare the result as a whole, which works because the time in the log's name is fixed. In the
// run tests BuildInstallerCommandLine gives an optional line, RunInstaller starts the setup with
// it and WaitForInstaller polls until the setup ends or the count is used up. The sub-program
// tests pass lists of names and files instead. Two tests load a SealedProgram first, so that the
// file on disk can change independently of what runs.
std::tm sampleTime() {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so the month 2 below is March. The log's name
  // then contains 20240305070809, and the one-digit fields show that each is padded with a zero.
  t.tm_year = 2024 - 1900;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  return t;
}

// These values give the "plain" line. The tracking is on, but setup.exe has no underscore, so the
// line still ends in "/sptrack null".
InstallerCommandLineInputs sampleInputs() {
  InstallerCommandLineInputs in;
  in.installDir = "/opt/Apps/Wayloft";
  in.languageIndex = 0;
  in.downloaderId = 327;
  in.softwareName = "Wayloft";
  in.temporaryFolder = "/tmp";
  in.localTime = sampleTime();
  in.spTrackEnabled = true;
  in.ownFileName = "setup.exe";
  return in;
}

TEST(InstallerCommandLineTest, LanguageCodes) {
  // For index 1 the code depends on the build: 116, 121 and 126 get "ja", the others listed get
  // "jp". Index 2 stays "zhcn" even for build 118, and the indexes -1 and 20 fall back to "en".
  struct Case {
    int index, downloaderId;
    const char* code;
  } cases[] = {{0, 327, "en"},  {1, 118, "jp"},  {1, 117, "jp"},  {1, 120, "jp"}, {1, 121, "ja"},
               {1, 122, "jp"},  {1, 125, "jp"},  {1, 126, "ja"},  {1, 116, "ja"}, {2, 118, "zhcn"},
               {10, 1, "zhtw"}, {18, 1, "se"},   {19, 1, "cz"},   {20, 1, "en"},  {-1, 1, "en"}};
  for (const auto& c : cases) {
    EXPECT_EQ(installerLanguageCode(c.index, c.downloaderId), c.code) << c.index << " " << c.downloaderId;
  }
}

// Whole lines are compared, so order and blanks count too. The target folder gets a closing slash,
// a temporary folder that already ends in one gets no second, and without a temporary folder /LOG
// is left out.
TEST(InstallerCommandLineTest, CasesOfTheLine) {
  // A bad folder or product name refuses the whole line, whereas a bad tracked name only turns
  // into null. The folder /opt/a" /LOG="x shows why quotes matter: it would close the quoted /DIR
  // value and add an argument of its own. In the last case the folder alone has 1001 characters.
  struct Case {
    const char* name;
    // A plain function pointer is enough because none of the lambdas captures anything.
    void (*change)(InstallerCommandLineInputs&);
    std::optional<std::string> line;
  } cases[] = {
      {"plain", [](InstallerCommandLineInputs&) {},
       " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Apps/Wayloft/\" /LANG=en /LOG=\"/tmp/Wayloft_Setup_20240305070809.log\""
       " /sptrack null"},
      {"japanese build 118", [](InstallerCommandLineInputs& in) { in.languageIndex = 1, in.downloaderId = 118; },
       " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Apps/Wayloft/\" /LANG=jp /LOG=\"/tmp/Wayloft_Setup_20240305070809.log\""
       " /sptrack null"},
      {"tracked name", [](InstallerCommandLineInputs& in) { in.ownFileName = "wayloft_123.exe"; },
       " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Apps/Wayloft/\" /LANG=en /LOG=\"/tmp/Wayloft_Setup_20240305070809.log\""
       " /sptrack wayloft_123.exe"},
      {"tracking off", [](InstallerCommandLineInputs& in) { in.ownFileName = "wayloft_123.exe", in.spTrackEnabled = false; },
       " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Apps/Wayloft/\" /LANG=en /LOG=\"/tmp/Wayloft_Setup_20240305070809.log\""
       " /sptrack null"},
      {"tracked name with a blank", [](InstallerCommandLineInputs& in) { in.ownFileName = "wayloft_123 (1).exe"; },
       " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Apps/Wayloft/\" /LANG=en /LOG=\"/tmp/Wayloft_Setup_20240305070809.log\""
       " /sptrack \"wayloft_123 (1).exe\""},
      {"no temporary folder", [](InstallerCommandLineInputs& in) { in.temporaryFolder.reset(); },
       " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Apps/Wayloft/\" /LANG=en /sptrack null"},
      {"temporary folder with separator", [](InstallerCommandLineInputs& in) { in.temporaryFolder = "/var/tmp/"; },
       " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Apps/Wayloft/\" /LANG=en /LOG=\"/var/tmp/Wayloft_Setup_20240305070809.log\""
       " /sptrack null"},
      {"folder with blanks", [](InstallerCommandLineInputs& in) { in.installDir = "/home/u/Tools/Wayloft Beta"; },
       " /VERYSILENT /SP- /NORESTART /DIR=\"/home/u/Tools/Wayloft Beta/\" /LANG=en /LOG=\"/tmp/Wayloft_Setup_20240305070809.log\""
       " /sptrack null"},
      {"quote in the folder", [](InstallerCommandLineInputs& in) { in.installDir = "/opt/a\" /LOG=\"x"; }, std::nullopt},
      {"line feed in the folder", [](InstallerCommandLineInputs& in) { in.installDir = "/opt/a\nb"; }, std::nullopt},
      {"empty folder", [](InstallerCommandLineInputs& in) { in.installDir.clear(); }, std::nullopt},
      {"product name leaving the log folder", [](InstallerCommandLineInputs& in) { in.softwareName = "../../etc/x"; },
       std::nullopt},
      {"product name with a quote", [](InstallerCommandLineInputs& in) { in.softwareName = "a\"b"; }, std::nullopt},
      {"quote in the tracked name", [](InstallerCommandLineInputs& in) { in.ownFileName = "w_\" /DIR=x"; },
       " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Apps/Wayloft/\" /LANG=en /LOG=\"/tmp/Wayloft_Setup_20240305070809.log\""
       " /sptrack null"},
      {"longer than the buffer", [](InstallerCommandLineInputs& in) { in.installDir = "/" + std::string(1000, 'a'); },
       std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case starts from fresh inputs, so a change does not carry over to the next one.
    auto in = sampleInputs();
    c.change(in);
    EXPECT_EQ(BuildInstallerCommandLine(in, nullptr), c.line) << c.name;
  }
}

TEST(InstallerCommandLineTest, TrackingEvents) {
  // With the tracking on, the read of the id is reported for both names, but the write only for
  // the name that goes into the line. With the tracking off neither is sent.
  struct Case {
    bool enabled;
    const char* name;
    std::vector<std::string> actions;
  } cases[] = {{true, "setup.exe", {"SPTrackingGetID"}},
               {true, "wayloft_123.exe", {"SPTrackingGetID", "SPTrackingWriteID"}},
               {false, "wayloft_123.exe", {}}};
  for (const auto& c : cases) {
    RecordingEventSink events;
    auto in = sampleInputs();
    in.spTrackEnabled = c.enabled;
    in.ownFileName = c.name;
    ASSERT_TRUE(BuildInstallerCommandLine(in, &events));
    EXPECT_EQ(events.actions(), c.actions) << c.name;
    for (const auto& event : events.events()) {
      // The action is compared with itself here, since the list above already checked it; this
      // line is about the other fields.
      EXPECT_EQ(event, (RecordingEventSink::Event{"Other", event.action, "", false}));
    }
  }
}

TEST(InstallerCommandLineTest, SplitLineGivesTheSetupItsArguments) {
  auto in = sampleInputs();
  in.installDir = "/home/u/My Apps/Wayloft";
  const auto line = BuildInstallerCommandLine(in, nullptr);
  ASSERT_TRUE(line);
  // Splitting removes the quotes but keeps the blank inside them, so /DIR arrives as one argument,
  // while /sptrack and its value arrive as two.
  EXPECT_EQ(platform::splitWindowsCommandLine(*line),
            (std::vector<std::string>{"/VERYSILENT", "/SP-", "/NORESTART", "/DIR=/home/u/My Apps/Wayloft/", "/LANG=en",
                                      "/LOG=/tmp/Wayloft_Setup_20240305070809.log", "/sptrack", "null"}));
}

// The demo setup takes one second unless a test sets the variable again, which has to happen
// before the start because a child gets its environment then. Tests end their setup before they
// return, since folder_ is destroyed with the fixture.
class InstallerRunTest : public ::testing::Test {
 protected:
  void SetUp() override { env_.set("WAYLOFT_DEMO_SETUP_SECONDS", "1"); }
  testing_support::ScopedEnvironment env_;
  testing_support::TempDir folder_;
};

TEST_F(InstallerRunTest, DemoSetupInstallsIntoTheFolderAndWritesItsLog) {
  auto in = sampleInputs();
  // The blank in "Program Files" takes the quoting of /DIR through a real start.
  in.installDir = (folder_ / "Program Files/Wayloft").string();
  in.temporaryFolder = folder_.path().string();
  const auto line = BuildInstallerCommandLine(in, nullptr);
  auto installer = RunInstaller(WAYLOFT_DEMO_SETUP, line);
  ASSERT_TRUE(installer);
  // At most 240 polls of 200 ms, about 48 seconds, for a setup that needs about one.
  const auto wait = WaitForInstaller(*installer, 240, std::chrono::milliseconds(200));
  EXPECT_TRUE(wait.ended);
  // One second is about five polls, so 2 leaves room for a slow start or coarse timing.
  EXPECT_GE(wait.counter, 2);  // the setup takes its second
  ASSERT_TRUE(installer->exitStatus());
  EXPECT_TRUE(WIFEXITED(*installer->exitStatus()) && WEXITSTATUS(*installer->exitStatus()) == 0);
  EXPECT_TRUE(fs::exists(folder_ / "Program Files/Wayloft/Wayloft.exe"));
  // The log is found under this name only if /LOG reached the setup as it was built from the fixed
  // time.
  const std::string log = testing_support::readFile(folder_ / "Wayloft_Setup_20240305070809.log");
  EXPECT_NE(log.find("Dest dir: " + in.installDir + "/"), std::string::npos) << log;
  EXPECT_NE(log.find("Installation process succeeded."), std::string::npos) << log;
}

TEST_F(InstallerRunTest, WaitGivesUpAfterItsCountButLeavesTheInstallerRunning) {
  env_.set("WAYLOFT_DEMO_SETUP_SECONDS", "2");
  auto in = sampleInputs();
  in.installDir = (folder_ / "Wayloft").string();
  in.temporaryFolder.reset();
  auto installer = RunInstaller(WAYLOFT_DEMO_SETUP, BuildInstallerCommandLine(in, nullptr));
  ASSERT_TRUE(installer);
  // Two polls of 50 ms are far shorter than the two seconds the setup takes, so the wait has to
  // give up.
  const auto wait = WaitForInstaller(*installer, 2, std::chrono::milliseconds(50));
  EXPECT_FALSE(wait.ended);
  // The counter ends one above the limit of 2 when the wait gives up.
  EXPECT_EQ(wait.counter, 3);
  // Signal 0 delivers nothing and only tests whether the process exists.
  EXPECT_EQ(kill(installer->pid(), 0), 0);  // still there
  // Waiting for the real end lets the next line show that the setup finished its work after the
  // polling had stopped.
  installer->wait();
  EXPECT_TRUE(fs::exists(folder_ / "Wayloft/Wayloft.exe"));
}

TEST_F(InstallerRunTest, ProgramThatCannotStart) {
  LogCapture log;
  const auto line = BuildInstallerCommandLine(sampleInputs(), nullptr);
  EXPECT_FALSE(RunInstaller((folder_ / "missing_setup.exe").string(), line));
  testing_support::writeFile(folder_ / "not_a_program.exe", "text");
  EXPECT_FALSE(RunInstaller((folder_ / "not_a_program.exe").string(), line));
  EXPECT_FALSE(RunInstaller(WAYLOFT_DEMO_SETUP, std::nullopt));  // a refused line starts nothing
  const auto lines = log.messages();
  // Three starts are refused but only two are logged this way: the missing file and the text file.
  // Without a line no start is tried.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.rfind(" CreateProcess failed (", 0) == 0; }),
            2);
}

TEST_F(InstallerRunTest, SubProgramInstallersRunInOrderAndUnsafeOnesArePassedOver) {
  const std::string setup = (folder_ / "kit_setup.exe").string();
  fs::copy_file(WAYLOFT_DEMO_SETUP, setup);
  SubProgramLists lists;
  // Names and appended files belong together by position. "../escape" would lead out of the target
  // folder and "Missing Kit" has an empty path, so two of the four remain.
  lists.setNames({"Pellmont Kit", "../escape", "Tansy Kit", "Missing Kit"});
  lists.append(setup, setup);
  lists.append(setup, setup);
  lists.append(setup, setup);
  lists.append("", "");
  const std::string dir = (folder_ / "Wayloft").string();
  // Language index 1 with build 118 is the pair that gives "jp", which the log is searched for
  // below.
  EXPECT_EQ(RunSubProgramInstallers(lists, dir, 1, 118), 2);
  EXPECT_TRUE(fs::exists(folder_ / "Wayloft/Pellmont Kit/Wayloft.exe"));
  EXPECT_TRUE(fs::exists(folder_ / "Wayloft/Tansy Kit/Wayloft.exe"));
  EXPECT_FALSE(fs::exists(folder_ / "escape"));
  const std::string log = testing_support::readFile(setup + ".install.log");
  // Both runs start the same setup path and share the log beside it, so the first run's folder
  // must still be there after the second. Unlike the product's /DIR, this folder has no closing
  // slash.
  EXPECT_NE(log.find("Dest dir: " + dir + "/Pellmont Kit\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Language: jp"), std::string::npos) << log;
  EXPECT_NE(log.find("Tracking: null"), std::string::npos) << log;
}

// A sub-program's file rewritten in place and renamed over after its check: what runs is the
// bytes that were checked.
TEST_F(InstallerRunTest, SubProgramStartsFromTheBytesThatWereChecked) {
  const std::string setup = (folder_ / "kit_setup.exe").string();
  fs::copy_file(WAYLOFT_DEMO_SETUP, setup);
  // Loading has to come before the file is changed, because these are the bytes that are expected
  // to run.
  const auto checked = platform::SealedProgram::load(setup);
  ASSERT_TRUE(checked);
  // The script would create this file, so its absence at the end shows that the script did not
  // run.
  const fs::path planted = folder_ / "planted";
  const std::string script = "#!/bin/sh\ntouch '" + planted.string() + "'\n";
  testing_support::writeFile(setup, script);  // the same file, rewritten
  fs::permissions(setup, fs::perms::owner_all);
  testing_support::writeFile(folder_ / "swap.sh", script);
  fs::permissions(folder_ / "swap.sh", fs::perms::owner_all);
  // The rename puts a different file under the same path, so both ways of replacing the contents
  // are covered: writing into the old file and swapping it.
  fs::rename(folder_ / "swap.sh", setup);

  SubProgramLists lists;
  lists.setNames({"Pellmont Kit"});
  lists.append(setup, setup);
  const std::string dir = (folder_ / "Wayloft").string();
  // The last argument lists the checked programs as pointers, in the order of the entries, so
  // checked has to live until the call returns.
  EXPECT_EQ(RunSubProgramInstallers(lists, dir, 0, 327, {&*checked}), 1);
  EXPECT_TRUE(fs::exists(folder_ / "Wayloft/Pellmont Kit/Wayloft.exe"));
  EXPECT_FALSE(fs::exists(planted));
}

// A setup still running does not hold its download: the next start can write the file again
// (a setup started from the file itself made that fail with "Text file busy").
TEST_F(InstallerRunTest, RunningSetupLeavesItsDownloadWritable) {
  // Thirty seconds keep the setup running while its file is opened below; the test kills it and
  // does not wait that long.
  env_.set("WAYLOFT_DEMO_SETUP_SECONDS", "30");
  const std::string setup = (folder_ / "wayloft_setup.exe").string();
  fs::copy_file(WAYLOFT_DEMO_SETUP, setup);
  const auto checked = platform::SealedProgram::load(setup);
  ASSERT_TRUE(checked);
  auto in = sampleInputs();
  in.installDir = (folder_ / "Wayloft").string();
  in.temporaryFolder.reset();
  auto installer = RunInstaller(setup, BuildInstallerCommandLine(in, nullptr), &*checked);
  ASSERT_TRUE(installer);
  platform::PositionedFile output;
  // This check is not fatal, so a failure still reaches the kill below and leaves no setup behind.
  EXPECT_TRUE(output.openForUpdate(setup)) << std::strerror(output.openError());
  EXPECT_EQ(output.writeAt(0, "M", 1), 1u);
  kill(installer->pid(), SIGKILL);
  // The wait after the kill collects the child, so it is gone before the folder is removed.
  installer->wait();
}

}  // namespace
