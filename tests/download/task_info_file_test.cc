// The task-info file: saving, reloading, and the validation that decides whether a saved
// list may be resumed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "support/log_capture.h"
#include "download/download_task_manager.h"
#include "download_stage_fixture.h"
#include "support/scripted_http_server.h"
#include "task_info_xml.h"

namespace download_test {
namespace {

using ::testing::Contains;
using ::testing::Not;

// Checks how CDownloadTaskManager saves its segment list as XML and when it takes one back. A list
// comes from a first manager's writeTaskInfo or from taskInfoXml by hand, and a fresh manager on
// the same paths then reads it. loadDownloadTask covers a refusal by making a new list, so tests
// that need the verdict call readTaskInfo and then checkTaskInfo. An output file of the server's
// length has to exist by then, or even a fitting list is refused.
class TaskInfoFile : public DownloadStageTest {
 protected:
  void SetUp() override {
    DownloadStageTest::SetUp();
    stage_.addPatternFile("f", kLength, 3);
  }
  CDownloadTaskManager manager() {
    return CDownloadTaskManager(url("f"), path("out.bin"), path("out.bin.xml"), events_, nullptr, timings_);
  }
  void save(const std::string& text) { testing_support::writeFile(path("out.bin.xml"), text); }
  // The output file as a run that wrote every segment's end leaves it.
  void makeOutput(std::int64_t length, const std::string& name = "out.bin") {
    // resize_file needs an existing file, so an empty one is written first; the length it then
    // gains reads as zeros.
    testing_support::writeFile(path(name), "");
    std::filesystem::resize_file(path(name), static_cast<std::uintmax_t>(length));
  }

  // 2.5 MiB, so two segments: 2621440 / 1048576 gives 2, the first covers 0 to 1048575 and the
  // last takes all the rest from 1048576. The last end is the length itself, while an earlier end
  // is the offset of its segment's last byte.
  static constexpr std::int64_t kLength = 2621440;
};

TEST_F(TaskInfoFile, ReloadsWhatWasSaved) {
  {
    CDownloadTaskManager first = manager();
    ASSERT_EQ(first.generateDownloadTask(""), EC_SUCCESS);
    DownloadTask& task = *first.allTasks()[1];
    task.DownloadedPos = kMiB + 4096;
    task.TaskStatus = TASK_TRIED;
    task.RequestTimes = 3;
    // The end of segment 1, 1048575: a finished segment saved short of its end would void the
    // list.
    first.allTasks()[0]->DownloadedPos = kMiB - 1;
    first.allTasks()[0]->TaskStatus = TASK_FINISHED;
    first.addDownloadTime(1500);
    first.writeTaskInfo();
  }
  EXPECT_FALSE(std::filesystem::exists(path("out.bin.xml.tmp")));
  const std::string text = testing_support::readFile(path("out.bin.xml"));
  // rfind from position 0 can match only at the very start, so this is a test of the prefix.
  EXPECT_EQ(text.rfind("<TaskInfo>\n    <TasksCount>2</TasksCount>\n    <ContentLength>2621440</ContentLength>", 0), 0u);

  EXPECT_THAT(text, ::testing::HasSubstr("<SourceUrl>" + url("f") + "</SourceUrl>"));
  makeOutput(kLength);
  LogCapture log;
  CDownloadTaskManager second = manager();
  ASSERT_EQ(second.loadDownloadTask("Download"), EC_SUCCESS);
  EXPECT_THAT(log.messages(), Contains(" Load tasks from file success!"));
  EXPECT_TRUE(events_.withCategory("GetSize").empty());  // no regeneration
  ASSERT_EQ(second.allTasks().size(), 2u);
  EXPECT_EQ(second.downloadTime(), 1500);
  const DownloadTask& task = *second.allTasks()[1];
  EXPECT_EQ(task.DownloadedPos, kMiB + 4096);
  EXPECT_EQ(task.TaskStatus, TASK_TRIED);
  // Saved as 3, back as 0: the requests of an earlier run do not count against this one.
  EXPECT_EQ(task.RequestTimes, 0);
  EXPECT_EQ(task.ContentLength, kLength);
  EXPECT_EQ(task.RemotePath, url("f"));
  // The finished segment stays out; the tried one goes out again.
  EXPECT_EQ(second.popWaitingTask()->TaskId, 2);
  EXPECT_EQ(second.popWaitingTask(), nullptr);
}

TEST_F(TaskInfoFile, KeepsOffsetsPastTwoGibibytes) {
  // 5 GiB + 7 is 5368709127, beyond what 32 bits hold. Divided by 1048576 it gives 5120 segments,
  // and the last, from 5119 MiB, takes the 7 extra bytes.
  const std::int64_t length = 5LL * 1024 * kMiB + 7;
  stage_.addPatternFile("big", length);
  {
    CDownloadTaskManager first(url("big"), path("big"), path("big.xml"), events_, nullptr, timings_);
    ASSERT_EQ(first.generateDownloadTask(""), EC_SUCCESS);
    first.allTasks().back()->DownloadedPos = length - 5;
    first.writeTaskInfo();
  }
  makeOutput(length, "big");
  CDownloadTaskManager second(url("big"), path("big"), path("big.xml"), events_, nullptr, timings_);
  ASSERT_EQ(second.loadDownloadTask(""), EC_SUCCESS);
  ASSERT_EQ(second.allTasks().size(), 5120u);
  EXPECT_EQ(second.allTasks().back()->StartPos, 5119 * kMiB);
  EXPECT_EQ(second.allTasks().back()->EndPos, length);
  EXPECT_EQ(second.allTasks().back()->DownloadedPos, length - 5);
}

TEST_F(TaskInfoFile, RegeneratesAListThatDoesNotFit) {
  std::vector<SavedTask> gap = savedLayout(kLength, 0);
  gap[1].start += 1;
  std::vector<SavedTask> overlap = savedLayout(kLength, 0);
  overlap[0].end += 1;
  std::vector<SavedTask> wrongId = savedLayout(kLength, 0);
  // Id 3 would start at 2 * 1048576 = 2097152, but this segment still starts at 1048576.
  wrongId[1].id = 3;
  std::vector<SavedTask> short_ = savedLayout(kLength, 0);
  short_[1].end -= 1;
  std::vector<SavedTask> farBefore = savedLayout(kLength, 0);
  farBefore[0].downloaded = -9000000000000000000;
  std::vector<SavedTask> pastEnd = savedLayout(kLength, 0);
  // Segment 1 ends at 1048575, so 1048576 is one past it and already belongs to segment 2.
  pastEnd[0].downloaded = kMiB;
  std::vector<SavedTask> unknownStatus = savedLayout(kLength, 0);
  unknownStatus[1].status = 9;
  std::vector<SavedTask> finishedShort = savedLayout(kLength, 1);
  finishedShort[0].downloaded -= 100;
  // Covers the whole file without a gap, yet 2621440 / 1048576 asks for two segments.
  std::vector<SavedTask> oneForAll = {{0, kLength, 0, 0, 1}};
  std::string otherSource = taskInfoXml(kLength, savedLayout(kLength, 0), url("f"));
  // The tasks keep the right RemotePath; only the SourceUrl put in before the first Task names
  // another URL.
  otherSource.replace(otherSource.find("    <Task>"), 0, "    <SourceUrl>" + url("old") + "</SourceUrl>\n");
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"another length", taskInfoXml(kLength + 1, savedLayout(kLength + 1, 0), url("f"))},
      {"a gap", taskInfoXml(kLength, gap, url("f"))},
      {"an overlap", taskInfoXml(kLength, overlap, url("f"))},
      {"a start that is not its id's", taskInfoXml(kLength, wrongId, url("f"))},
      {"a short last segment", taskInfoXml(kLength, short_, url("f"))},
      {"a position far before its segment", taskInfoXml(kLength, farBefore, url("f"))},
      {"a position past its segment", taskInfoXml(kLength, pastEnd, url("f"))},
      {"an unknown status", taskInfoXml(kLength, unknownStatus, url("f"))},
      {"a finished segment not written to its end", taskInfoXml(kLength, finishedShort, url("f"))},
      {"one segment for a file of two", taskInfoXml(kLength, oneForAll, url("f"))},
      {"a count that is not its segments'", taskInfoXml(kLength, savedLayout(kLength, 0), url("f"), 0)},
      {"segments of another URL", taskInfoXml(kLength, savedLayout(kLength, 0), url("old"))},
      {"written for another URL", otherSource},
      {"a malformed file", "<TaskInfo><TasksCount>2</Tasks"},
      {"an empty file", ""},
  };
  makeOutput(kLength);
  for (const auto& c : cases) {
    save(c.text);
    LogCapture log;
    CDownloadTaskManager tasks = manager();
    EXPECT_EQ(tasks.loadDownloadTask("Download"), EC_SUCCESS) << c.what;
    EXPECT_THAT(log.messages(), Contains(" taskinfo file error")) << c.what;
    EXPECT_THAT(log.messages(), Contains(" GetSize: Download, Success/Null/Null/Null/Null")) << c.what;
    ASSERT_EQ(tasks.allTasks().size(), 2u) << c.what;
    EXPECT_EQ(tasks.allTasks()[1]->StartPos, kMiB) << c.what;
    // taskInfoXml saves a time of 1234, so 0 shows that the refused file's time was dropped along
    // with its segments.
    EXPECT_EQ(tasks.downloadTime(), 0) << c.what;
  }
}

// The count is what the CDN rule holds the requests against: a saved 0 would fail a CDN URL
// after three requests.
TEST_F(TaskInfoFile, ValidatesTheLayoutAndTheCount) {
  makeOutput(kLength);
  save(taskInfoXml(kLength, savedLayout(kLength, 1), url("f")));
  CDownloadTaskManager tasks = manager();
  tasks.readTaskInfo();
  EXPECT_EQ(tasks.checkTaskInfo(), EC_SUCCESS);
  EXPECT_EQ(tasks.tasksCount(), 2);
  EXPECT_TRUE(tasks.allTasksFinished());

  std::vector<SavedTask> gap = savedLayout(kLength, 0);
  gap[1].start += 1;
  // A wrong length outranks the layout: the first list also runs to 2621441, past the file, yet
  // gives EC_SIZE_CHANGED. Text that does not parse gives that same code. The counts 17 and 0
  // stand over two sound segments, so the count alone voids the list.
  const struct {
    std::string text;
    errorcode result;
  } cases[] = {
      {taskInfoXml(kLength + 1, savedLayout(kLength + 1, 0), url("f")), EC_SIZE_CHANGED},
      {taskInfoXml(kLength, gap, url("f")), EC_TASKINFO_MISMATCH},
      {taskInfoXml(kLength, savedLayout(kLength, 1), url("f"), 17), EC_TASKINFO_MISMATCH},
      {taskInfoXml(kLength, savedLayout(kLength, 1), url("f"), 0), EC_TASKINFO_MISMATCH},
      {"not xml", EC_SIZE_CHANGED},
  };
  for (const auto& c : cases) {
    save(c.text);
    CDownloadTaskManager other = manager();
    other.readTaskInfo();
    EXPECT_EQ(other.checkTaskInfo(), c.result) << c.text;
  }
}

TEST_F(TaskInfoFile, IsVoidWithoutTheOutputFileItDescribes) {
  // -1 stands for no output file at all, 2621439 for one that is a byte short.
  for (const std::int64_t present : {std::int64_t{-1}, kLength - 1}) {
    std::filesystem::remove(path("out.bin"));
    if (present >= 0) makeOutput(present);
    // The list says all is finished, so accepting it would report a complete download with the
    // file absent or short.
    save(taskInfoXml(kLength, savedLayout(kLength, 1), url("f")));
    CDownloadTaskManager tasks = manager();
    tasks.readTaskInfo();
    EXPECT_EQ(tasks.checkTaskInfo(), EC_TASKINFO_MISMATCH) << present;
  }
}

TEST_F(TaskInfoFile, IsVoidWhenTheFileChangedOnTheServer) {
  // The server's answer reads this by reference, so changing it later swaps the file's version
  // under the same URL and length.
  std::string etag = "\"v1\"";
  testing_support::ScriptedHttpServer server([&](const std::string&) {
    return "HTTP/1.1 200 OK\r\nETag: " + etag + "\r\nContent-Length: " + std::to_string(kLength) + "\r\n\r\n";
  });
  const auto onServer = [&] {
    return CDownloadTaskManager(server.url("/f"), path("out.bin"), path("out.bin.xml"), events_, nullptr, timings_);
  };
  {
    CDownloadTaskManager first = onServer();
    ASSERT_EQ(first.generateDownloadTask(""), EC_SUCCESS);
    // Finished up to the end, so that a list taken back would make allTasksFinished true; the last
    // check relies on it.
    for (const auto& task : first.allTasks()) {
      task->DownloadedPos = task->EndPos;
      task->TaskStatus = TASK_FINISHED;
    }
    first.writeTaskInfo();
  }
  EXPECT_THAT(testing_support::readFile(path("out.bin.xml")), ::testing::ContainsRegex("<Validator>.*v1.*</Validator>"));
  makeOutput(kLength);
  {
    // The unchanged tag has to pass first: it shows that the later refusal comes from the tag and
    // not from the list or the output file.
    CDownloadTaskManager same = onServer();
    same.readTaskInfo();
    EXPECT_EQ(same.checkTaskInfo(), EC_SUCCESS);
  }
  etag = "\"v2\"";  // the same length, another file
  CDownloadTaskManager changed = onServer();
  ASSERT_EQ(changed.loadDownloadTask(""), EC_SUCCESS);
  // A list made anew has its segments still to fetch; true here would mean that the old version's
  // bytes were taken for the new file.
  EXPECT_FALSE(changed.allTasksFinished());
}

// Files no run writes: refused before a document is built from them, by their size or by
// their count of tasks, and a new list is made.
TEST_F(TaskInfoFile, AFileTooLargeOrWithTooManyTasksIsRefusedBeforeParsing) {
  // Count and length in the head fit the server's file, so only counting the Task elements
  // themselves can reveal the excess; the logged 2000000 is that count and not the stated 2.
  std::string millions = "<TaskInfo><TasksCount>2</TasksCount><ContentLength>" + std::to_string(kLength) +
                         "</ContentLength>";
  for (int i = 0; i < 2000000; ++i) millions += "<Task/>";
  millions += "</TaskInfo>";
  const struct {
    const char* what;
    std::int64_t size;  // a sparse file of that size, else `text`
    std::string text;
    const char* logged;
  } cases[] = {
      {"two million tasks", 0, millions, " Task info refused: 2000000 tasks"},
      {"beyond the size cap", CDownloadTaskManager::kMaxTaskInfoBytes + 1, "", " Task info refused: larger than "},
  };
  makeOutput(kLength);
  for (const auto& c : cases) {
    save(c.text);
    // Extends the empty text just saved to one byte past the cap, without the test writing that
    // many bytes.
    if (c.size > 0) std::filesystem::resize_file(path("out.bin.xml"), static_cast<std::uintmax_t>(c.size));
    LogCapture log;
    CDownloadTaskManager tasks = manager();
    tasks.readTaskInfo();
    EXPECT_TRUE(tasks.allTasks().empty()) << c.what;
    EXPECT_THAT(log.messages(), Contains(::testing::HasSubstr(c.logged))) << c.what;
    CDownloadTaskManager again = manager();
    EXPECT_EQ(again.loadDownloadTask(""), EC_SUCCESS) << c.what;
    EXPECT_EQ(again.allTasks().size(), 2u) << c.what;
  }
}

// No file is the plain case of a new download, unlike an empty one, which has to be logged as an
// error.
TEST_F(TaskInfoFile, AMissingFileIsGeneratedWithoutComplaint) {
  LogCapture log;
  CDownloadTaskManager tasks = manager();
  EXPECT_FALSE(tasks.taskInfoExists());
  EXPECT_EQ(tasks.loadDownloadTask("Download"), EC_SUCCESS);
  EXPECT_THAT(log.messages(), Not(Contains(" taskinfo file error")));
}

TEST_F(TaskInfoFile, AFailedSaveIsLoggedOnceAndTheDownloadGoesOn) {
  const std::string where = path("gone/out.bin.xml");
  CDownloadTaskManager tasks(url("f"), path("out.bin"), where, events_, nullptr, timings_);
  ASSERT_EQ(tasks.generateDownloadTask(""), EC_SUCCESS);
  // Captured from here on, after the list is made, so the count covers the two saves alone. Both
  // report failure by returning 1, but the second must not log it again.
  LogCapture log;
  EXPECT_EQ(tasks.writeTaskInfo(), 1);
  EXPECT_EQ(tasks.writeTaskInfo(), 1);
  const std::vector<std::string> lines = log.messages();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), " Task info not saved: " + where), 1);
}

}  // namespace
}  // namespace download_test
