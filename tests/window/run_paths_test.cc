#include "window/run_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "window/format_text.h"

namespace window {
namespace {

TEST(RunPathsTest, StemAndFileNameCutTheLabelDifferently) {
  struct Case {
    const char* url;
    const char* stem;
    const char* fileName;
  } cases[] = {
      {"https://dl.corvane.com/wayloft_wayloft_64.exe", "wayloft_wayloft_64", "wayloft_wayloft_64_1.0.0.0.exe"},
      {"https://dl.corvane.com/a.b.exe", "a", "a.b_1.0.0.0.exe"},
      {"https://dl.corvane.com/pack/wayloft.apk", "wayloft", "wayloft_1.0.0.0.apk"},
      {"no-slash-at-all", "Wayloft", "no-slash-at-all_1.0.0.0.apk"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetDownloadStem(c.url, "Wayloft"), c.stem) << c.url;
    EXPECT_EQ(GetDownloadFileName(c.url, "1.0.0.0"), c.fileName) << c.url;
  }
}

TEST(RunPathsTest, FoldersAreMadeInTheTemporaryOrDesktopFolder) {
  testing_support::TempDir temp;
  testing_support::TempDir desktop;
  testing_support::ScopedEnvironment env;
  env.set("TMPDIR", temp.path().string()).set("XDG_DESKTOP_DIR", desktop.path().string());
  const std::string tempRoot = std::filesystem::canonical(temp.path()).string();
  const std::string desktopRoot = std::filesystem::canonical(desktop.path()).string();

  EXPECT_EQ(GetDownloadTempFolder("https://h/wayloft_64.exe", "Wayloft"), tempRoot + "/wayloft_64/");
  EXPECT_EQ(GetInitialDownloadFolder("https://h/wayloft_64.exe", "Wayloft"), tempRoot + "/wayloft_64");
  EXPECT_EQ(GetInitialDownloadFolder("https://h/wayloft.apk", "Wayloft"), desktopRoot + "/wayloft");
  EXPECT_TRUE(std::filesystem::is_directory(desktopRoot + "/wayloft"));
  EXPECT_TRUE(std::filesystem::is_directory(tempRoot + "/wayloft_64"));

  // A file where the folder should be: the folder cannot be made.
  testing_support::writeFile(temp / "blocked", "x");
  EXPECT_FALSE(GetDownloadTempFolder("https://h/blocked.exe", "Wayloft"));

  EXPECT_EQ(downloadPath(true, tempRoot + "/s/", "/pkg", "f.exe"), tempRoot + "/s/f.exe");
  EXPECT_EQ(downloadPath(false, tempRoot + "/s/", "/pkg", "f.apk"), "/pkg/f.apk");
  EXPECT_EQ(taskInfoPath("/pkg/f.apk"), "/pkg/f.apk.xml");
  EXPECT_EQ(verificationRecordPath("/pkg/f.apk"), "/pkg/f.apk.db");
}

TEST(RunPathsTest, InstallDirFromThePathBox) {
  struct Case {
    const char* box;
    std::optional<std::string> dir;
  } cases[] = {
      {"/opt/Apps", "/opt/Apps/Wayloft"},
      {"/opt/Apps/", "/opt/Apps/Wayloft"},
      {"\\opt\\Apps", "/opt/Apps/Wayloft"},
      {"/opt/Apps/Wayloft Beta", "/opt/Apps/Wayloft Beta"},
      {"/", "/Wayloft"},
      {"", std::nullopt},
      {"relative/folder", std::nullopt},
      {"/opt/../etc", std::nullopt},
      {"/opt/a\nb", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GetInstallDir(c.box, "Wayloft"), c.dir) << c.box;
}

TEST(RunPathsTest, BrowsedFolderGetsTheMakerFolder) {
  EXPECT_EQ(withMakerFolder("/opt/Apps"), "/opt/Apps/Corvane");
  EXPECT_EQ(withMakerFolder("/opt/Apps/"), "/opt/Apps/Corvane");
  EXPECT_EQ(withMakerFolder("/opt/Corvane/Tools"), "/opt/Corvane/Tools");
}

TEST(FormatTextTest, OneValueAndNothingBeyond) {
  EXPECT_EQ(formatWithNumber("Installing... %0.f%%", 42.4), "Installing... 42%");
  EXPECT_EQ(formatWithNumber("Space available : %.1fGB", 12.25f), "Space available : 12.2GB");
  EXPECT_EQ(formatWithNumber("%s %n %.1f %d", 1.0), "%s %n 1.0 %d");
  EXPECT_EQ(formatWithText("Space required : %s", "300MB"), "Space required : 300MB");
  EXPECT_EQ(formatWithText("Space required : 300MB", "x"), "Space required : 300MB");
}

}  // namespace
}  // namespace window
