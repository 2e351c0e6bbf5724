// Killing a downloading process at random moments, then resuming: the file that results
// is whole and the task-info file is never left damaged. The process is the command-line
// front end, run against a throttled stage.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <thread>

#include "download/download_impl.h"
#include "download_stage_fixture.h"
#include "stage/body_source.h"
#include "support/temp_dir.h"

extern char** environ;

namespace download_test {
namespace {

std::int64_t numberIn(const tinyxml2::XMLElement* task, const char* name) {
  const tinyxml2::XMLElement* field = task->FirstChildElement(name);
  return field != nullptr ? field->Int64Text(-1) : -1;
}

// The first byte a saved segment counts as written that the file does not hold as the
// server sent it; -1 when every counted byte is right.
std::int64_t firstWrongCountedByte(const tinyxml2::XMLDocument& taskInfo, const std::string& local,
                                   std::int64_t length, std::uint64_t seed) {
  const std::string file = testing_support::readFile(local);
  for (const tinyxml2::XMLElement* task = taskInfo.RootElement()->FirstChildElement("Task"); task != nullptr;
       task = task->NextSiblingElement("Task")) {
    const std::int64_t start = numberIn(task, "StartPos");
    const std::int64_t end = numberIn(task, "EndPos");
    const std::int64_t downloaded = numberIn(task, "DownloadedPos");
    const std::int64_t through = downloaded == end ? std::min(end + 1, length) : downloaded;
    if (through <= start) continue;
    if (static_cast<std::int64_t>(file.size()) < through) return static_cast<std::int64_t>(file.size());
    std::string expected(static_cast<std::size_t>(through - start), '\0');
    stage::fillPattern(seed, static_cast<std::uint64_t>(start), expected);
    if (file.compare(static_cast<std::size_t>(start), expected.size(), expected) != 0) return start;
  }
  return -1;
}

class KillResume : public DownloadStageTest {
 protected:
  pid_t startFetch(const std::string& remote, const std::string& local) {
    std::vector<std::string> arguments = {CORVANE_FETCH_PATH, "--no-progress", remote, local};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return child;
  }

  static int waitFor(pid_t child) {
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }
};

TEST_F(KillResume, AFileKilledTwentyTimesStillEndsWhole) {
  constexpr int kKills = 20;
  stage_.addPatternFile("setup.exe", 24 * kMiB + 4321, 99);
  stage::Faults slow;
  slow.throttleBytesPerSecond = 512 * 1024;  // per response: about 5 MB/s with ten workers
  stage_.setFaults("/setup.exe", slow);
  const std::string local = path("setup.exe");
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> delayMs(30, 450);

  int killedWhileRunning = 0;
  for (int i = 0; i < kKills; ++i) {
    const pid_t child = startFetch(url("setup.exe"), local);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    kill(child, SIGKILL);
    const int status = waitFor(child);
    killedWhileRunning += WIFSIGNALED(status) ? 1 : 0;
    if (std::filesystem::exists(local + ".xml")) {
      tinyxml2::XMLDocument document;
      EXPECT_EQ(document.LoadFile((local + ".xml").c_str()), tinyxml2::XML_SUCCESS) << "after kill " << i;
      ASSERT_NE(document.RootElement(), nullptr) << "after kill " << i;
      // Whatever was held back when the process died is not counted as written.
      EXPECT_EQ(firstWrongCountedByte(document, local, 24 * kMiB + 4321, 99), -1) << "after kill " << i;
    }
  }
  EXPECT_GE(killedWhileRunning, kKills - 2);

  stage_.clearFaults("/setup.exe");
  const pid_t last = startFetch(url("setup.exe"), local);
  const int status = waitFor(last);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fileMd5Hex(local), stage_.fileMd5("setup.exe"));
}

// A server that answers every range with the whole file: the front end still ends with
// the right file and exit status 0, also when the stream was killed half-way and resumed.
TEST_F(KillResume, AStreamFromAServerThatIgnoresRangesResumesWhole) {
  stage_.addPatternFile("setup.exe", 6 * kMiB + 99, 98);
  stage::Faults ignoreRange;
  ignoreRange.ignoreRange = true;
  ignoreRange.throttleBytesPerSecond = 2 * 1024 * 1024;
  stage_.setFaults("/setup.exe", ignoreRange);
  const std::string local = path("setup.exe");
  const pid_t killed = startFetch(url("setup.exe"), local);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  kill(killed, SIGKILL);
  EXPECT_TRUE(WIFSIGNALED(waitFor(killed)));

  ignoreRange.throttleBytesPerSecond = 0;
  stage_.setFaults("/setup.exe", ignoreRange);
  const int status = waitFor(startFetch(url("setup.exe"), local));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fileMd5Hex(local), stage_.fileMd5("setup.exe"));
}

}  // namespace
}  // namespace download_test
