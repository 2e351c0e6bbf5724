// The download's output file and the task-info file's replacement under Wine, opened as
// themselves (a link in their place is refused; Wine 8 plants no Windows links, so that case
// runs on Windows only through the same open; a hard link it does plant): an existing file is
// written in place, and a file left under the temporary name is replaced rather than reused.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/positioned_file.h"
#include "support/temp_dir.h"

namespace {

using testing_support::readFile;
using testing_support::writeFile;

TEST(WinPositionedFile, AnExistingFileIsKeptAndWrittenInPlace) {
  testing_support::TempDir dir;
  writeFile(dir / "setup.exe", "abcdef");
  platform::PositionedFile file;
  ASSERT_TRUE(file.openForUpdate((dir / "setup.exe").string()));
  EXPECT_EQ(file.writeAt(2, "XY", 2), 2u);
  EXPECT_EQ(file.writeAt(8, "Z", 1), 1u);
  file.close();
  EXPECT_EQ(readFile(dir / "setup.exe"), std::string("abXYef\0\0Z", 9));
}

TEST(WinPositionedFile, TakesTheLengthItIsGivenAndReadsItBack) {
  testing_support::TempDir dir;
  platform::PositionedFile file;
  ASSERT_TRUE(file.openForUpdate((dir / "setup.exe").string()));
  ASSERT_EQ(file.writeAt(0, "abc", 3), 3u);
  for (const std::int64_t length : {std::int64_t{8}, std::int64_t{2}}) {
    ASSERT_TRUE(file.setLength(length));
    EXPECT_EQ(std::filesystem::file_size(dir / "setup.exe"), static_cast<std::uintmax_t>(length));
  }
  char read[4] = {};
  EXPECT_EQ(file.readAt(0, read, sizeof read), 2u);
  EXPECT_EQ(std::string(read, 2), "ab");
  EXPECT_TRUE(file.syncData());
}

TEST(WinPositionedFile, AFolderInTheDownloadsPlaceIsRefused) {
  testing_support::TempDir dir;
  std::filesystem::create_directory(dir / "setup.exe");
  platform::PositionedFile file;
  EXPECT_FALSE(file.openForUpdate((dir / "setup.exe").string()));
}

// A hard link planted under the download's name (Wine makes them as Windows does) names another
// file, one the user may only read: the administrator's writes must not reach it.
TEST(WinPositionedFile, AHardLinkInTheDownloadsPlaceIsRefusedAndItsFileLeftAlone) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir / "dl");
  writeFile(dir / "system file", "the system's own");
  ASSERT_TRUE(CreateHardLinkW((dir / "dl" / "setup.exe").c_str(), (dir / "system file").c_str(), nullptr));
  platform::PositionedFile file;
  const bool opened = file.openForUpdate((dir / "dl" / "setup.exe").string());
  if (opened) file.writeAt(0, "the download", 12);
  EXPECT_FALSE(opened);
  EXPECT_EQ(file.openError(), EACCES);
  file.close();
  EXPECT_EQ(readFile(dir / "system file"), "the system's own");
}

TEST(WinPositionedFile, AReplacementStartsAFreshTemporaryFile) {
  testing_support::TempDir dir;
  writeFile(dir / "setup.exe.xml", "old");
  writeFile(dir / "setup.exe.xml.tmp", "a longer leftover of an earlier run");
  EXPECT_TRUE(platform::replaceFileAtomically((dir / "setup.exe.xml").string(), "new"));
  EXPECT_EQ(readFile(dir / "setup.exe.xml"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "setup.exe.xml.tmp"));
}

}  // namespace
