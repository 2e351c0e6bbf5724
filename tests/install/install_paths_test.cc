// Runs whose temporary folder is long: the Windows build's 260-byte cap does not hold here, and
// a path the system cannot take is named in the box and the run's summary.
#include <gmock/gmock.h>

#include "install_fixture.h"
#include "support/log_capture.h"
#include "tables/message_kind.h"

namespace install_test {
namespace {

// The temporary folder padded to `bytes` with names of `piece`, none longer than 200 bytes.
std::string longFolder(const std::filesystem::path& base, std::size_t bytes, const std::string& piece) {
  std::string folder = base.string();
  std::size_t nameBytes = 201;
  while (folder.size() + piece.size() + 1 <= bytes) {
    if (nameBytes + piece.size() > 200) {
      folder += '/';
      nameBytes = 0;
    }
    folder += piece;
    nameBytes += piece.size();
  }
  folder.append(bytes - folder.size(), 'x');
  std::filesystem::create_directories(folder);
  return folder;
}

TEST_F(InstallTest, A245ByteTemporaryFolderOfChineseNamesInstalls) {
  // 70 characters of three bytes each, as the report had it.
  const std::string folder = longFolder(temp_ / "tmp", 245, "临");
  ASSERT_EQ(folder.size(), 245u);
  env_.set("TMPDIR", folder);
  serveProduct();
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());

  EXPECT_TRUE(boxes_.empty()) << ::testing::PrintToString(boxes_);
  EXPECT_TRUE(std::filesystem::exists(installDir() / "Wayloft.exe"));
  EXPECT_THAT(log.messages(), ::testing::Not(::testing::Contains(::testing::HasSubstr("too long"))));
}

TEST_F(InstallTest, ADownloadPathTooLongForTheSystemIsNamedInTheBoxAndTheSummary) {
  // The download's folder still fits the system's 4095 bytes; the files in it do not.
  env_.set("TMPDIR", longFolder(temp_ / "tmp", 4050, "d"));
  serveProduct();
  open();
  LogCapture log;
  ASSERT_TRUE(runInstall());

  EXPECT_THAT(boxes_, ::testing::ElementsAre(tables::MSG_FILES_FAILED));
  EXPECT_TRUE(shown("text_fail_retry"));
  EXPECT_THAT(log.messages(),
              ::testing::Contains(::testing::MatchesRegex(
                  " \\[Run failed\\] step: download path, URL: none, error: the download path is too long: "
                  "[0-9]+ bytes, more than the 4095 the system takes, shown: MSG_FILES_FAILED")));
}

}  // namespace
}  // namespace install_test
