// The run's log file: its size cap, the room it keeps for its last lines on a full disk,
// and the pruning of earlier runs' logs.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <vector>

#include "log/log.h"
#include "log/log_file.h"
#include "log/run_logs.h"
#include "support/temp_dir.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;
namespace fs = std::filesystem;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

TEST(LogFile, StopsGrowingAtItsCapWithOneLineSayingSo) {
  TempDir dir;
  logging::LogFile file({4096, 1024});
  ASSERT_TRUE(file.open((dir / "run.log").string()));
  const std::string line(99, 'x');
  for (int k = 0; k < 1000; ++k) file.write(line + "\n");
  const std::string text = readFile(dir / "run.log");
  EXPECT_LE(text.size(), 4096 + logging::LogFile::capLine(4096).size());
  const auto lines = linesOf(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back() + "\n", logging::LogFile::capLine(4096));
  EXPECT_EQ(lines.size(), 4096 / 100 + 1u);
}

// Past the cap, the lines that tell how the run ended still come, within their own room; ordinary
// lines do not, before or after them.
TEST(LogFile, PastTheCapTheLastLinesStillComeWithinTheirRoom) {
  TempDir dir;
  logging::LogFile file({4096, 1024, 512});
  ASSERT_TRUE(file.open((dir / "run.log").string()));
  const std::string line(99, 'x');
  for (int k = 0; k < 1000; ++k) file.write(line + "\n");
  file.write(" ShowMsgBox: 8\n", logging::LineKind::kLast);
  file.write(" [Run failed] step: download\n", logging::LineKind::kLast);
  file.write(line + "\n");
  auto lines = linesOf(readFile(dir / "run.log"));
  ASSERT_EQ(lines.size(), 4096 / 100 + 3u);
  EXPECT_EQ(lines[lines.size() - 3] + "\n", logging::LogFile::capLine(4096));
  EXPECT_EQ(lines[lines.size() - 2], " ShowMsgBox: 8");
  EXPECT_EQ(lines.back(), " [Run failed] step: download");

  // A run that fails again and again does not grow the file without end either; once their room
  // is used up, one line says so, and the log does not end on an earlier failure as if it were the last.
  for (int k = 0; k < 1000; ++k) file.write(" [Run failed] step: download\n", logging::LineKind::kLast);
  file.write(" [Run failed] the last try\n", logging::LineKind::kLast);
  const std::string text = readFile(dir / "run.log");
  EXPECT_LE(text.size(), 4096u + 512u);
  lines = linesOf(text);
  const std::string full = " The log has no room left for how the run ended: later lines are not written";
  EXPECT_EQ(std::count(lines.begin(), lines.end(), full), 1);
  EXPECT_EQ(lines.back(), full);
  EXPECT_EQ(lines[lines.size() - 2], " [Run failed] step: download");
}

// A name planted where the run's log goes is never written through, and never holds the run up:
// a fifo without a reader would block an open for writing until one came.
TEST(LogFile, APlantedNameIsNotWrittenThroughNorWaitedOn) {
  TempDir dir;
  testing_support::writeFile(dir / "target", "kept");
  const struct {
    const char* what;
    void (*plant)(const fs::path& at, const fs::path& target);
  } cases[] = {
      {"a fifo", [](const fs::path& at, const fs::path&) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
      {"a link to a file", [](const fs::path& at, const fs::path& target) { fs::create_symlink(target, at); }},
      {"a folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path at = dir / (std::string("run_") + std::to_string(&c - cases) + ".log");
    c.plant(at, dir / "target");
    for (const bool throughConfigure : {false, true}) {
      logging::LogFile file;
      auto opened = std::async(std::launch::async, [&] {
        return throughConfigure ? (logging::configure(at.string()), true) : file.open(at.string());
      });
      // Either open returns at once; the margin only bounds how long a failing test hangs.
      if (opened.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        const int reader = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);  // lets the blocked open go on
        opened.wait();
        if (reader >= 0) ::close(reader);
        ADD_FAILURE() << "the open waited for a reader";
        continue;
      }
      if (!throughConfigure) {
        EXPECT_FALSE(opened.get());
      }
      file.write(" a line\n");
    }
    EXPECT_EQ(readFile(dir / "target"), "kept");
  }
}

// Names as the run makes them: the download's stem and a seventeen-digit time stamp.
TEST(RunLogs, KeepsTheNewestRunsAndNothingElseIsTouched) {
  TempDir dir;
  std::vector<std::string> runs;
  for (int k = 0; k < 8; ++k) {
    runs.push_back("wayloft_wayloft_64_2026121509050" + std::to_string(k) + "042.log");
    testing_support::writeFile(dir / runs.back(), "run");
  }
  const std::vector<std::string> others = {"wayloft_wayloft_64_2025.log", "other_64_20200101000000000.log",
                                           "wayloft_wayloft_64_20200101000000000.log.xml", "notes.txt"};
  for (const std::string& name : others) testing_support::writeFile(dir / name, "keep");
  logging::pruneRunLogs((dir / runs[7]).string(), 5);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(fs::exists(dir / runs[k]), k >= 3) << runs[k];
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

// Entries named like run logs that are no files of the run's: a link (to a log elsewhere, or to
// itself), a folder. They stay, their targets stay, and they do not stop the pruning of the rest.
TEST(RunLogs, LinksAndFoldersUnderRunLogNamesStayAndDoNotStopThePruning) {
  TempDir dir;
  TempDir elsewhere;
  testing_support::writeFile(elsewhere / "app_20190101000000000.log", "not ours");
  fs::create_symlink(elsewhere / "app_20190101000000000.log", dir / "app_20190101000000001.log");
  fs::create_symlink(dir / "app_20190101000000002.log", dir / "app_20190101000000002.log");
  fs::create_directory(dir / "app_20190101000000003.log");
  for (int k = 0; k < 8; ++k) testing_support::writeFile(dir / ("app_2026010100000000" + std::to_string(k) + ".log"), "");
  logging::pruneRunLogs((dir / "app_20260101000000007.log").string(), 2);
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(fs::exists(dir / ("app_2026010100000000" + std::to_string(k) + ".log")), k >= 6) << k;
  }
  EXPECT_EQ(readFile(elsewhere / "app_20190101000000000.log"), "not ours");
  EXPECT_TRUE(fs::is_symlink(dir / "app_20190101000000001.log"));
  EXPECT_TRUE(fs::is_symlink(dir / "app_20190101000000002.log"));
  EXPECT_TRUE(fs::is_directory(dir / "app_20190101000000003.log"));
}

// The run's own file stays even when its stamp is not the newest (a clock set back).
TEST(RunLogs, TheCurrentRunsLogStaysWhateverItsStamp) {
  TempDir dir;
  const std::string current = "app_20200101000000000.log";
  testing_support::writeFile(dir / current, "now");
  for (int k = 0; k < 3; ++k) testing_support::writeFile(dir / ("app_2026010100000000" + std::to_string(k) + ".log"), "");
  logging::pruneRunLogs((dir / current).string(), 2);
  EXPECT_TRUE(fs::exists(dir / current));
  EXPECT_FALSE(fs::exists(dir / "app_20260101000000000.log"));
  EXPECT_FALSE(fs::exists(dir / "app_20260101000000001.log"));
  EXPECT_TRUE(fs::exists(dir / "app_20260101000000002.log"));
}

// A small tmpfs of its own (the tests run as root, as CI does) filled to the last byte
// after the log was opened: the run's last lines still reach the file, whole.
class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, "size=2m"), 0)
        << "a tmpfs of 2 MiB could not be mounted (the test needs root): " << std::strerror(errno);
    mounted_ = true;
  }
  void TearDown() override {
    if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
  }
  // Writes until the file system refuses a byte more.
  void fill() {
    std::ofstream filler(dir_ / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    while (filler.write(block.data(), block.size())) filler.flush();
    std::ofstream last(dir_ / "filler-bytes", std::ios::binary);
    while (last.put('f')) last.flush();
  }
  TempDir dir_;
  bool mounted_ = false;
};

TEST_F(FullDisk, TheLastLinesOfTheRunAreWritten) {
  const std::string path = (dir_ / "run_20261215090507042.log").string();
  logging::configure(path);
  LOG(INFO) << " Download starts";
  fill();
  for (int k = 0; k < 50; ++k) LOG(INFO) << " [Error]: the disk is full " << std::string(200, 'e');
  LOG(INFO) << " ShowMsgBox: 11";
  LOG(INFO) << " [Run failed] step: download, URL: none, error: the disk is full, shown: MSG_NO_ENOUGH_SPACE";
  const std::string text = readFile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = linesOf(text);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.size(), 53u) << "every line came after the disk was full";
  EXPECT_NE(lines[lines.size() - 2].find(" ShowMsgBox: 11"), std::string::npos) << lines[lines.size() - 2];
  EXPECT_NE(lines.back().find(" [Run failed] step: download"), std::string::npos) << lines.back();
}

// Ordinary lines that go on after the disk is full use the room set aside only down to the last
// lines' share: the box and the summary still land, whole, after one line that says lines were left out.
TEST_F(FullDisk, OrdinaryLinesLeaveTheLastLinesTheirShare) {
  const std::string path = (dir_ / "run_20261215090507042.log").string();
  logging::configure(path);
  LOG(INFO) << " Download starts";
  fill();
  // More than all the room set aside (256 KiB).
  for (int k = 0; k < 2000; ++k) LOG(INFO) << " [Error]: the disk is full " << std::string(200, 'e');
  LOG_LAST_LINE << " ShowMsgBox: 11";
  LOG_LAST_LINE << " [Run failed] step: download, URL: none, error: the disk is full, shown: MSG_NO_ENOUGH_SPACE";
  LOG(INFO) << " an ordinary line after them";
  const std::string text = readFile(path);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = linesOf(text);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_LT(lines.size(), 2000u) << "ordinary lines stopped short of the last lines' share";
  const std::string diskFull = logging::LogFile::diskFullLine();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), diskFull.substr(0, diskFull.size() - 1)), 1);
  EXPECT_EQ(lines[lines.size() - 3] + "\n", diskFull);
  EXPECT_NE(lines[lines.size() - 2].find(" ShowMsgBox: 11"), std::string::npos) << lines[lines.size() - 2];
  EXPECT_NE(lines.back().find(" [Run failed] step: download"), std::string::npos) << lines.back();
}

// A disk that fills and then has room again: ordinary lines stop with one line saying so, and
// come back once there is room.
TEST_F(FullDisk, OrdinaryLinesComeBackWhenTheDiskHasRoomAgain) {
  const std::string path = (dir_ / "run_20261215090507042.log").string();
  logging::LogFile file;
  ASSERT_TRUE(file.open(path));
  fill();
  const std::string line(199, 'e');
  for (int k = 0; k < 2000; ++k) file.write(line + "\n");
  fs::remove(dir_ / "filler");
  file.write(" after the disk had room again\n");
  const auto lines = linesOf(readFile(path));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2] + "\n", logging::LogFile::diskFullLine());
  EXPECT_EQ(lines.back(), " after the disk had room again");
}

}  // namespace
