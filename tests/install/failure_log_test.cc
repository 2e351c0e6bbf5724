// What the log of a failed run tells on its own: against the stage, a setup file answered with
// 500 and a download that stalls each leave their repeated lines folded with a count, their
// transfer errors naming the URL (without its query), and one summary line, in the log while
// the box is still up. A run that goes well writes nothing that reads like a fault.
#include <gmock/gmock.h>

#include <regex>

#include "install_fixture.h"
#include "log/log_file.h"
#include "support/error_looking_lines.h"
#include "support/log_capture.h"
#include "tables/message_kind.h"

namespace install_test {
namespace {

std::size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// The count of the " Repeated <n> more times:<line>" line; 0 when there is none.
std::size_t repeatsOf(const std::vector<std::string>& lines, const std::string& line) {
  const std::regex repeat(R"( Repeated (\d+) more times?:(.*))");
  std::smatch match;
  for (const std::string& candidate : lines) {
    if (std::regex_match(candidate, match, repeat) && match[2] == line) return std::stoul(match[1]);
  }
  return 0;
}

class FailureLogTest : public InstallTest {
 protected:
  // Runs an install whose setup is served under a URL with a secret query, with the fault.
  std::vector<std::string> failedRunLog(const stage::Faults& faults) {
    serveProduct(kSetupName, {{"Download_url", "${https}/" + std::string(kSetupName) + "?auth_key=s3cret"}});
    stage_.setFaults(std::string("/") + kSetupName, faults);
    open();
    LogCapture log;
    keepLogWhileBoxIsUp(log);
    EXPECT_TRUE(runInstall());
    return log.messages();
  }

  // The log as it stands while a box is up goes to logWhileBoxIsUp_.
  void keepLogWhileBoxIsUp(const LogCapture& log) {
    whileBoxIsUp_ = [this, &log] { logWhileBoxIsUp_ = log.messages(); };
  }

  static long summaries(const std::vector<std::string>& lines) {
    return std::count_if(lines.begin(), lines.end(),
                         [](const std::string& line) { return line.rfind(" [Run failed]", 0) == 0; });
  }

  // The lines this work adds never carry the query.
  static void expectNoSecretInErrors(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      const bool ours = line.rfind(" [Error]", 0) == 0 || line.rfind(" Repeated ", 0) == 0 ||
                        line.rfind(" [Run failed]", 0) == 0;
      EXPECT_FALSE(ours && line.find("s3cret") != std::string::npos) << line;
    }
  }

  // One summary, written as soon as the failure was known: before the box was answered, which a
  // user may never do.
  void expectOneSummaryWhileTheBoxIsUp(const std::vector<std::string>& lines, const std::string& summary) const {
    EXPECT_EQ(countOf(lines, summary), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(summaries(lines), 1);
    EXPECT_EQ(countOf(logWhileBoxIsUp_, summary), 1u) << ::testing::PrintToString(logWhileBoxIsUp_);
  }

  std::vector<std::string> logWhileBoxIsUp_;
};

TEST_F(FailureLogTest, ServerErrorOnTheSetupFile) {
  stage::Faults faults;
  faults.status = 500;
  const auto lines = failedRunLog(faults);
  const std::string url = stageUrl(kSetupName);

  // Five probes in each of four attempts (an attempt without a length leaves no file to
  // check before the next): one line, then its count.
  const std::string answered = " [Error]: the server answered 500 for " + url;
  EXPECT_EQ(countOf(lines, answered), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(repeatsOf(lines, answered), 19u);
  EXPECT_EQ(countOf(lines, " [Error]: Get ContentLength Fail, tried 5 times"), 1u);
  EXPECT_EQ(repeatsOf(lines, " [Error]: Get ContentLength Fail, tried 5 times"), 3u);
  expectOneSummaryWhileTheBoxIsUp(lines, " [Run failed] step: download, URL: " + url + ", error: HTTP 500, shown: MSG_URL_FAILED");
  expectNoSecretInErrors(lines);
}

TEST_F(FailureLogTest, StalledDownload) {
  // Requests give up after half a second of silence, the driver after 2.5 s without a byte:
  // every worker times out a few times in each attempt.
  services_.downloadTimings.requestTimeout = std::chrono::milliseconds(500);
  services_.downloadTimings.stallLimit = std::chrono::milliseconds(2500);
  stage::Faults faults;
  faults.stallAfterBytes = 0;
  const auto lines = failedRunLog(faults);
  const std::string url = stageUrl(kSetupName);

  const std::string timedOut = " [Error]: the request for " + url + " failed: libcurl 28 (Timeout was reached)";
  EXPECT_EQ(countOf(lines, " Curl Time out"), 1u) << ::testing::PrintToString(lines);
  EXPECT_EQ(countOf(lines, timedOut), 1u);
  EXPECT_GE(repeatsOf(lines, " Curl Time out"), 4u);
  EXPECT_EQ(repeatsOf(lines, " Curl Time out"), repeatsOf(lines, timedOut));
  expectOneSummaryWhileTheBoxIsUp(lines, " [Run failed] step: download, URL: " + url +
                               ", error: the download stalled; last request: libcurl 28 (Timeout was reached), "
                               "shown: MSG_INTERNET_TIMEOUT");
  expectNoSecretInErrors(lines);
}

// Answers that a run refuses: each ends with the box of a failed download and a summary that
// names what the server sent, rather than "none", a stall or a full disk.
TEST_F(FailureLogTest, EachRefusalNamesItsCauseInTheSummary) {
  stage::Faults shifted;
  shifted.rangeShift = -1;
  stage::Faults wrongTotal;
  wrongTotal.rangeTotalOffset = 1;
  const std::string setupSize = std::to_string(readBytes(WAYLOFT_DEMO_SETUP).size());
  const struct {
    const char* what;
    stage::NameValues answer;
    stage::Faults faults;
    std::string error;
    // The box and the summary's end; a refused download unless said.
    int box = tables::MSG_URL_FAILED;
    const char* shown = "MSG_URL_FAILED";
  } cases[] = {
      {"a version of 300 characters", {{"Software_version", std::string(300, '9')}}, {},
       "the download path is too long: a name of 327 bytes, more than the 255 the file system takes",
       tables::MSG_FILES_FAILED, "MSG_FILES_FAILED"},
      {"a published size of 100", {{"Filesize", "100"}}, {},
       "the length " + setupSize + " is beyond the published size 100"},
      {"a product name with a slash", {{"Software_name", "Way/loft"}}, {},
       "the product name could leave the setup log's folder"},
      {"a product name with a quote", {{"Software_name", "Way\"loft"}}, {},
       "the product name could leave the setup log's folder"},
      {"shifted ranges", {}, shifted, "an answer for other bytes than those asked"},
      {"ranges of another total", {}, wrongTotal, "an answer for a file of another length"},
  };
  // A stall would end these runs only after a minute: the refusals must end them first.
  services_.downloadTimings.stallLimit = std::chrono::seconds(60);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    serveProduct(kSetupName, c.answer);
    // Ranges past the first segment, for the range faults to act on.
    if (c.faults.rangeShift != 0) stage_.addPatternFile(kSetupName, 3 * 1048576);
    stage_.setFaults(std::string("/") + kSetupName, c.faults);
    boxes_.clear();
    open();
    LogCapture log;
    ASSERT_TRUE(runInstall());
    EXPECT_THAT(boxes_, ::testing::ElementsAre(c.box));
    const auto lines = log.messages();
    const auto summary = std::find_if(lines.begin(), lines.end(),
                                      [](const std::string& line) { return line.rfind(" [Run failed]", 0) == 0; });
    ASSERT_NE(summary, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_THAT(*summary, ::testing::HasSubstr(", error: " + c.error + ", shown: " + c.shown));
    stage_.clearAllFaults();
  }
}

// A download URL of the server's with an escape sequence, a C1 control, a byte that is no UTF-8 and a
// long path, refused before any request: the summary and the lines that name the URL carry it
// escaped and cut, so it cannot rewrite a terminal's line nor outgrow the summary's room past the cap.
TEST_F(FailureLogTest, AServersUrlIsEscapedAndCutInTheSummaryAndTheLinesThatNameIt) {
  const std::string tail = "\x1b[2K [Run failed] forged\xc2\x9b\xff" + std::string(400, 'p');
  serveProduct(kSetupName, {{"Software_name", "Way/loft"}, {"Download_url", "${https}/" + std::string(kSetupName) + tail}});
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());
  const auto lines = log.messages();
  EXPECT_EQ(summaries(lines), 1) << ::testing::PrintToString(lines);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\x1b\xc2\xff"), std::string::npos) << line;
    EXPECT_LE(line.size(), 1024u) << line;
  }
  const auto summary = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.rfind(" [Run failed]", 0) == 0; });
  ASSERT_NE(summary, lines.end());
  EXPECT_THAT(*summary, ::testing::HasSubstr(std::string(kSetupName) + "\\x1b[2K [Run failed] forged\\xc2\\x9b\\xff"));
  EXPECT_THAT(*summary, ::testing::HasSubstr(" more bytes), error: the product name could leave the setup log's folder"));
}

// A run that ends well writes no summary, nor any line that reads like a fault (a picture
// asked for that the skin does not ship, a failed call).
TEST_F(FailureLogTest, SuccessfulRunHasNoSummaryNorErrorLookingLine) {
  serveProduct();
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());
  ASSERT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
  const auto lines = log.messages();
  EXPECT_EQ(summaries(lines), 0);
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  EXPECT_THAT(testing_support::errorLookingLines(text), ::testing::IsEmpty()) << text;
}

// A download whose MD5 is not the published one and whose signature fails with it: the box of a
// failed verification, and one summary, in the log while that box is up.
TEST_F(FailureLogTest, AnMd5MismatchEndsWithOneSummaryWhileItsBoxIsUp) {
  std::string tampered = readBytes(WAYLOFT_DEMO_SETUP);
  tampered[tampered.size() / 3] ^= 0x20;
  serveProduct();
  serveProduct(kSetupName, {{"Md5", stage_.fileMd5(kSetupName)}});
  stage_.addFile(kSetupName, tampered);
  open();
  LogCapture log;
  keepLogWhileBoxIsUp(log);
  ASSERT_TRUE(runInstall());
  EXPECT_THAT(boxes_, ::testing::ElementsAre(tables::MSG_VERIFY_FAILED));
  const auto lines = log.messages();
  EXPECT_THAT(lines, ::testing::Contains(::testing::StartsWith(" MD5 mismatch: ")));
  expectOneSummaryWhileTheBoxIsUp(lines, " [Run failed] step: signature, URL: " + stageUrl(kSetupName) +
                                             ", error: 0x80096010 TRUST_E_BAD_DIGEST, shown: MSG_VERIFY_FAILED");
}

// A run whose log reached its cap before the run failed still ends it with the box and the
// summary: after the cap's line come those lines and no other.
TEST_F(FailureLogTest, ARunPastTheLogsCapStillEndsWithItsBoxAndSummary) {
  serveProduct();
  stage::Faults faults;
  faults.status = 500;
  stage_.setFaults(std::string("/") + kSetupName, faults);
  open();
  LogCapture log;
  // 17 MiB of lines, kept off the standard output.
  logging::setStandardOutputCopy(false);
  const std::string filler(4096, 'f');
  for (int k = 0; k < 17 * 256; ++k) LOG(INFO) << " filler " << filler;
  ASSERT_TRUE(runInstall());
  logging::setStandardOutputCopy(true);

  const auto lines = log.messages();
  const std::string cap = logging::LogFile::capLine(16u << 20);
  const auto capAt = std::find(lines.begin(), lines.end(), cap.substr(0, cap.size() - 1));
  ASSERT_NE(capAt, lines.end());
  const std::vector<std::string> after(capAt + 1, lines.end());
  EXPECT_THAT(after, ::testing::ElementsAre(
                         " [Run failed] step: download, URL: " + stageUrl(kSetupName) + ", error: HTTP 500, shown: MSG_URL_FAILED",
                         " ShowMsgBox: " + std::to_string(tables::MSG_URL_FAILED),
                         ::testing::StartsWith(" Message box MSG_URL_FAILED shown: "),
                         " Message box MSG_URL_FAILED answered: yes"));
}

}  // namespace
}  // namespace install_test
