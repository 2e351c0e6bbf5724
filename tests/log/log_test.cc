/*
 * Exercises the log from the first line of a run on: lines logged before configure() are held and
 * lead the file, later ones go straight to it. Most cases log through LOG, then read the file back
 * and match each line against kLine, with no flush or close between. The logger is shared by the
 * whole process, so the order of LOG, configure() and reopenFile() within a case decides where a
 * line lands. The last cases check the run's time stamp and the check that ties an object to one
 * thread.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "log/early_lines.h"
#include "log/log.h"
#include "log/run_timestamp.h"
#include "log/thread_check.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

using testing_support::readFile;
using testing_support::TempDir;

// Splits at line feeds. The feed that ends the text adds no empty line, so the size is the number
// of lines written; an empty text gives none.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Group 1 is the message after the one blank that follows the thread number. Messages here start
// with a blank of their own, so two stand in the file and the second belongs to the group.
const std::regex kLine(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3}--\[Thread\]\(\d+\) (.*))");

// Each case runs in a process of its own (CTest), so every case starts unconfigured.

TEST(Log, WritesTheRunFormatToTheFile) {
  TempDir dir;
  logging::configure((dir / "run.log").string());
  LOG(INFO) << " Click install button";
  LOG(INFO) << " ShowMsgBox: " << 3 << ", " << std::string("text");

  const auto lines = linesOf(readFile(dir / "run.log"));
  ASSERT_EQ(lines.size(), 2u);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines[0], match, kLine)) << lines[0];
  EXPECT_EQ(match[1], " Click install button");
  ASSERT_TRUE(std::regex_match(lines[1], match, kLine)) << lines[1];
  EXPECT_EQ(match[1], " ShowMsgBox: 3, text");
}

// The log is the user's alone, and a link planted under its name is not written through.
TEST(Log, FileIsPrivateAndLinksAreNotFollowed) {
  TempDir dir;
  logging::configure((dir / "run.log").string());
  LOG(INFO) << " private";
  // The comparison is exact: any bit for the group or others fails it, and so does an execute bit.
  EXPECT_EQ(std::filesystem::status(dir / "run.log").permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  testing_support::writeFile(dir / "target", "kept");
  std::filesystem::create_symlink(dir / "target", dir / "planted.log");
  logging::configure((dir / "planted.log").string());
  LOG(INFO) << " must not reach the target";
  // Only the target's content is checked; what becomes of the line itself is left open.
  EXPECT_EQ(readFile(dir / "target"), "kept");
}

// The folder removed and made again mid-run: later lines go to a new file under the same name,
// not on into the removed one.
TEST(Log, ReopenedFileTakesTheLinesAfterItsFolderWasRemoved) {
  TempDir dir;
  const std::filesystem::path folder = dir / "download";
  std::filesystem::create_directory(folder);
  logging::configure((folder / "run.log").string());
  LOG(INFO) << " before";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  // Takes no path, so it relies on the name given to configure(). The folder has to exist again by
  // now.
  ASSERT_TRUE(logging::reopenFile());
  LOG(INFO) << " after";
  const auto lines = linesOf(readFile(folder / "run.log"));
  // The line logged before went away with the old file, so just the later one is found.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" after"), std::string::npos) << lines[0];
}

TEST(Log, LinesFromManyThreadsNeverInterleave) {
  TempDir dir;
  logging::configure((dir / "threads.log").string());
  constexpr int kThreads = 8;
  constexpr int kLinesEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      // Each statement must come out as one whole line, though it is streamed in several pieces.
      for (int i = 0; i < kLinesEach; ++i) LOG(INFO) << " worker " << t << " line " << i << " end";
    });
  }
  for (auto& thread : threads) thread.join();

  const auto lines = linesOf(readFile(dir / "threads.log"));
  // The count alone, 8 times 200 or 1600, would not show two lines mixed into each other, so each
  // line is matched as well.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  // One digit is enough for the worker because the numbers run from 0 to 7; more than ten threads
  // would need a wider pattern.
  const std::regex body(R"( worker \d line \d+ end)");
  for (const auto& line : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(line, match, kLine)) << line;
    ASSERT_TRUE(std::regex_match(match[1].str(), body)) << line;
  }
}

TEST(Log, LinesBeforeConfigurationLeadTheFile) {
  LOG(INFO) << " before one";
  LOG(INFO) << " before two";
  TempDir dir;
  logging::configure((dir / "early.log").string());
  LOG(INFO) << " after";

  const auto lines = linesOf(readFile(dir / "early.log"));
  ASSERT_EQ(lines.size(), 3u);
  const char* expected[] = {" before one", " before two", " after"};
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(lines[i], match, kLine)) << lines[i];
    EXPECT_EQ(match[1], expected[i]);
  }
}

TEST(Log, EarlyLinesBeyondTheLimitAreCounted) {
  for (size_t i = 0; i < logging::kEarlyLineLimit + 5; ++i) LOG(INFO) << " early " << i;
  TempDir dir;
  logging::configure((dir / "many.log").string());

  const auto lines = linesOf(readFile(dir / "many.log"));
  // Five lines over the limit are logged. The file gets as many as the limit allows, plus a final
  // line that counts the five left out.
  ASSERT_EQ(lines.size(), logging::kEarlyLineLimit + 1);
  EXPECT_NE(lines.back().find(" 5 more lines were logged before the log was configured"), std::string::npos);
}

// The standard-output copy, before and after the log has its file: the file keeps every
// line either way; the standard output sees them only while the copy is on.
TEST(Log, StandardOutputCopyFollowsItsSwitch) {
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "copy on" : "copy off");
    logging::setStandardOutputCopy(copy);
    TempDir dir;
    testing::internal::CaptureStdout();
    LOG(INFO) << " early line";
    logging::configure((dir / "copy.log").string());
    LOG(INFO) << " late line";
    // Pushes out what std::cout still buffers before the capture ends, or a copied line could be
    // missed.
    std::cout.flush();
    const std::string printed = testing::internal::GetCapturedStdout();

    EXPECT_EQ(printed.find(" early line") != std::string::npos, copy) << printed;
    EXPECT_EQ(printed.find(" late line") != std::string::npos, copy) << printed;
    const std::string file = readFile(dir / "copy.log");
    // Only the late line is looked for, since the early one is logged before configure() names
    // this round's file.
    EXPECT_NE(file.find(" late line"), std::string::npos);
  }
}

TEST(RunTimestamp, SeventeenDigitsOfLocalTime) {
  testing_support::ScopedEnvironment env;
  env.set("TZ", "UTC");
  // The C library takes up a changed TZ here; without the call the stamp could still use the
  // machine's own zone.
  tzset();
  // 2026-12-15 09:05:07.042 UTC
  const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(1797325507042LL));
  // Four digits of year, two each for month, day, hour, minute and second, and three of
  // milliseconds make seventeen. The 42 milliseconds are padded to 042.
  EXPECT_EQ(logging::formatRunTimestamp(when), "20261215090507042");
}

TEST(RunTimestamp, RunsASecondApartGetDifferentStamps) {
  const auto first = std::chrono::system_clock::now();
  // Both stamps come from one reading of the clock, so they are exactly a second apart however
  // slowly the test runs.
  EXPECT_NE(logging::formatRunTimestamp(first), logging::formatRunTimestamp(first + std::chrono::seconds(1)));
}

TEST(ThreadCheck, PassesOnItsThreadAndAbortsOnAnother) {
  const ThreadCheck check;
  check.check("here");
  EXPECT_TRUE(check.onOwnThread());
#ifndef NDEBUG
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The thread is started inside the death test's statement, so the abort ends the child process
  // and not the test run. The message must name the text passed to check().
  EXPECT_DEATH(std::thread([&] { check.check("RunWindow::showProgress"); }).join(),
               "RunWindow::showProgress called off its thread");
#endif
}

}  // namespace
