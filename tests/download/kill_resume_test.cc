// Killing a downloading process at random moments, then resuming: the file that results
// is whole and the task-info file is never left damaged. The process is the command-line
// front end, run against a throttled stage.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <tinyxml2.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// Bytes the saved segments count as written.
std::int64_t countedBytes(const std::string& taskInfoPath, std::int64_t length) {
  tinyxml2::XMLDocument document;
  if (document.LoadFile(taskInfoPath.c_str()) != tinyxml2::XML_SUCCESS || document.RootElement() == nullptr) return 0;
  std::int64_t counted = 0;
  for (const tinyxml2::XMLElement* task = document.RootElement()->FirstChildElement("Task"); task != nullptr;
       task = task->NextSiblingElement("Task")) {
    const std::int64_t start = numberIn(task, "StartPos");
    const std::int64_t end = numberIn(task, "EndPos");
    const std::int64_t downloaded = numberIn(task, "DownloadedPos");
    counted += (downloaded == end ? std::min(end + 1, length) : downloaded) - start;
  }
  return counted;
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

// Kills on a slow line (200 KB/s per connection): no kill throws away a byte an earlier run
// counted, whatever the size of the partial file. The suite kills a few times; `make soak`
// sets WAYLOFT_SOAK_KILLS=20.
TEST_F(KillResume, KillsOnASlowLineLoseNoCountedByte) {
  const char* soak = std::getenv("WAYLOFT_SOAK_KILLS");
  const int kills = soak != nullptr ? std::atoi(soak) : 5;
  const std::int64_t length = 32 * kMiB + 4321;
  stage_.addPatternFile("setup.exe", length, 97);
  stage::Faults slow;
  slow.throttleBytesPerSecond = 200 * 1000;
  stage_.setFaults("/setup.exe", slow);
  const std::string local = path("setup.exe");
  std::mt19937 random(20261218);
  // Long enough for most runs to save their progress (each tenth of the file) before the kill.
  std::uniform_int_distribution<int> delayMs(1000, 3000);

  std::int64_t counted = 0;
  std::int64_t lost = 0;
  for (int i = 0; i < kills; ++i) {
    const pid_t child = startFetch(url("setup.exe"), local);
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    kill(child, SIGKILL);
    waitFor(child);
    const std::int64_t now = countedBytes(local + ".xml", length);
    lost += std::max<std::int64_t>(0, counted - now);
    counted = std::max(counted, now);
  }
  std::printf("%d kills at 200 KB/s per connection: %lld bytes counted, %lld counted bytes lost\n", kills,
              static_cast<long long>(counted), static_cast<long long>(lost));
  EXPECT_EQ(lost, 0);
  EXPECT_GT(counted, 0);

  stage_.clearFaults("/setup.exe");
  const int status = waitFor(startFetch(url("setup.exe"), local));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(fileMd5Hex(local), stage_.fileMd5("setup.exe"));
}

// A complete file whose bytes are wrong where no check before the MD5 looks (its middle):
// the MD5 fails once, and the next run fetches the file again instead of failing the same
// way on every run until the user deletes files by hand.
TEST_F(KillResume, AnMd5MismatchIsNotFinal) {
  stage_.addPatternFile("setup.exe", 4 * kMiB + 1, 96);
  const std::string local = path("setup.exe");
  const std::string md5 = stage_.fileMd5("setup.exe");
  auto fetch = [&] {
    std::vector<std::string> arguments = {CORVANE_FETCH_PATH, "--no-progress", "--md5", md5, url("setup.exe"), local};
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    const int status = waitFor(child);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  ASSERT_EQ(fetch(), 0);
  {
    std::fstream file(local, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(2 * kMiB);
    file.write("damaged", 7);
  }
  EXPECT_EQ(fetch(), 5);
  EXPECT_EQ(fetch(), 0);
  EXPECT_EQ(fileMd5Hex(local), md5);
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
