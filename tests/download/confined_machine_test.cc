// The engine on machines that are short of something: a disk that fills up during the
// download, and a network namespace where only the loopback interface is up. Both run in
// namespaces of their own (a user namespace gives the rights to make them).
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "download/download_impl.h"
#include "download_stage_fixture.h"

namespace download_test {
namespace {

std::vector<std::string> fileLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

std::size_t linesWith(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

class FullDisk : public DownloadStageTest {};

// Also while one stream of the whole file runs, from a server that ignores ranges.
TEST_F(FullDisk, EndsTheDownloadAtOnceWithItsOwnResultAndOneLogLine) {
  stage_.addPatternFile("setup.exe", 8 * kMiB);
  for (const bool ignoreRange : {false, true}) {
    SCOPED_TRACE(ignoreRange);
    stage::Faults faults;
    faults.ignoreRange = ignoreRange;
    stage_.setFaults("/setup.exe", faults);
    const std::string small = path(ignoreRange ? "small-stream" : "small");
    std::filesystem::create_directories(small);
    const std::string log = path(ignoreRange ? "stream.log" : "fetch.log");
    // A 2 MiB file system holding a sparse file of the download's length, so that the
    // download starts and the disk fills while it runs.
    const std::string script = "mount -t tmpfs -o size=2m none '" + small + "' && truncate -s " +
                               std::to_string(8 * kMiB) + " '" + small + "/setup.exe' && exec '" CORVANE_FETCH_PATH
                               "' --no-progress --log '" + log + "' '" + url("setup.exe") + "' '" + small +
                               "/setup.exe'";
    const auto begin = std::chrono::steady_clock::now();
    const int status = std::system(("unshare -rm sh -c \"" + script + "\"").c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 6);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(20));
    const auto lines = fileLines(log);
    EXPECT_EQ(linesWith(lines, "the disk is full"), 1u);
    if (ignoreRange) continue;  // one stream: one failing write, nothing repeated
    EXPECT_EQ(linesWith(lines, " Write Error. Task id"), 1u);
    EXPECT_EQ(linesWith(lines, " Write Error repeated "), 1u);
  }
}

// In a new network namespace only the loopback interface exists; the caller is made root of
// a user namespace of its own to bring it up.
bool enterLoopbackOnlyNetwork() {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
  auto write = [](const char* file, const std::string& text) {
    std::ofstream out(file);
    out << text;
    return static_cast<bool>(out);
  };
  write("/proc/self/setgroups", "deny");
  if (!write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
      !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
    return false;
  }
  const int socket = ::socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::snprintf(request.ifr_name, IFNAMSIZ, "lo");
  const bool up = socket >= 0 && ioctl(socket, SIOCGIFFLAGS, &request) == 0 &&
                  (request.ifr_flags |= IFF_UP, ioctl(socket, SIOCSIFFLAGS, &request) == 0);
  if (socket >= 0) close(socket);
  return up;
}

TEST(OnlyLoopback, ADownloadFromALoopbackHostIsNotTakenForANetworkDown) {
  testing_support::TempDir dir;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!enterLoopbackOnlyNetwork()) _exit(99);
    stage::Stage stage;
    if (stage.start() != stage::kStarted) _exit(98);
    stage.addPatternFile("setup.exe", 2 * kMiB);
    RecordingEventSink events;
    CDownLoadImpl driver(events, testTimings());
    const int result = driver.SuperDownloadFile(stage.baseUrl("http") + "/setup.exe", (dir / "setup.exe").string(), "");
    stage.stop();
    _exit(result + 10);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 11) << "99: no namespace; 98: no stage; 8: taken for a network down";
}

}  // namespace
}  // namespace download_test
