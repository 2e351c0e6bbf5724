/*
 * Checks how a download URL, a typed or browsed folder and a label's text become the paths and
 * words the installer uses. The first tests turn a URL into a stem and a file name, then into real
 * folders under redirected temporary and desktop roots, where the stem names the folder. The
 * folder functions and GetInstallDir answer with an empty optional when they refuse. The last
 * tests compare strings and set up no folders.
 */
#include "window/run_paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "window/format_text.h"

namespace window {
namespace {

// The stem ends at the first dot of the URL's last part, while the version goes in before the last
// dot: a.b.exe gives the stem a but the file name a.b_1.0.0.0.exe. Without a slash in the URL, the
// stem falls back to the product name, yet the file name keeps the whole text and gains .apk.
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
  // canonical() resolves links, since the temporary folder may itself sit behind one and the
  // answers are compared as text. It needs an existing path, so the per-user name, not made yet,
  // is appended afterwards.
  const std::string tempRoot =
      std::filesystem::canonical(temp.path()).string() + "/wayloft-" + std::to_string(::getuid());
  const std::string desktopRoot = std::filesystem::canonical(desktop.path()).string();

  // Both functions name the same folder for an .exe, but this one ends it in a slash. An .apk goes
  // to the desktop folder instead.
  EXPECT_EQ(GetDownloadTempFolder("https://h/wayloft_64.exe", "Wayloft"), tempRoot + "/wayloft_64/");
  EXPECT_EQ(GetInitialDownloadFolder("https://h/wayloft_64.exe", "Wayloft"), tempRoot + "/wayloft_64");
  EXPECT_EQ(GetInitialDownloadFolder("https://h/wayloft.apk", "Wayloft"), desktopRoot + "/wayloft");
  EXPECT_TRUE(std::filesystem::is_directory(desktopRoot + "/wayloft"));
  EXPECT_TRUE(std::filesystem::is_directory(tempRoot + "/wayloft_64"));

  // An exact match with 0700: one extra group or other bit fails it.
  EXPECT_EQ(std::filesystem::status(tempRoot + "/wayloft_64").permissions(), std::filesystem::perms::owner_all);

  // A file where the folder should be: the folder cannot be made.
  testing_support::writeFile(tempRoot + "/blocked", "x");
  // The stem of this URL is blocked, the name of the file just written, and the calls above have
  // already made its parent.
  EXPECT_FALSE(GetDownloadTempFolder("https://h/blocked.exe", "Wayloft"));

  // The flag picks the first folder, which brings its own slash, or the second, which gets one
  // added.
  EXPECT_EQ(downloadPath(true, tempRoot + "/s/", "/pkg", "f.exe"), tempRoot + "/s/f.exe");
  EXPECT_EQ(downloadPath(false, tempRoot + "/s/", "/pkg", "f.apk"), "/pkg/f.apk");
  EXPECT_EQ(taskInfoPath("/pkg/f.apk"), "/pkg/f.apk.xml");
  EXPECT_EQ(verificationRecordPath("/pkg/f.apk"), "/pkg/f.apk.db");
}

// Another local user who made the folders first (open to all, or a link to a folder of his)
// gets nothing: the run takes a folder of its own beside a squatted private folder, and refuses
// a download folder it did not make inside its own (only the user could have put it there).
TEST(RunPathsTest, FoldersSomeoneElsePreparedAreRefused) {
  testing_support::TempDir temp;
  testing_support::ScopedEnvironment env;
  env.set("TMPDIR", temp.path().string());
  const std::filesystem::path own = temp / ("wayloft-" + std::to_string(::getuid()));
  const struct {
    const char* name;
    void (*plant)(const std::filesystem::path& own, const std::filesystem::path& temp);
    bool fallsBack;
  } cases[] = {
      {"shared folder open to all", [](const auto& own, const auto&) {
         // The mode is set by chmod because the umask would trim what create_directory asks for.
         std::filesystem::create_directory(own);
         ::chmod(own.c_str(), 0777);
       }, true},
      {"link to another folder", [](const auto& own, const auto& temp) {
         std::filesystem::create_directory(temp / "elsewhere");
         ::chmod((temp / "elsewhere").c_str(), 0700);
         // The link's target is private and the user's own, so the link itself is what must be
         // turned down.
         std::filesystem::create_directory_symlink(temp / "elsewhere", own);
       }, true},
      {"download folder open to all", [](const auto& own, const auto&) {
         std::filesystem::create_directory(own);
         ::chmod(own.c_str(), 0700);
         // The outer folder is private here, so the refusal can come from the inner one alone.
         std::filesystem::create_directory(own / "wayloft_64");
         ::chmod((own / "wayloft_64").c_str(), 0777);
       }, false},
      {"download folder is a link", [](const auto& own, const auto& temp) {
         std::filesystem::create_directory(own);
         ::chmod(own.c_str(), 0700);
         std::filesystem::create_directory(temp / "elsewhere");
         ::chmod((temp / "elsewhere").c_str(), 0700);
         std::filesystem::create_directory_symlink(temp / "elsewhere", own / "wayloft_64");
       }, false},
  };
  for (const auto& c : cases) {
    // Every case plants at the same paths, so the last one's remains go first; remove_all deletes
    // a link without following it.
    std::filesystem::remove_all(own);
    std::filesystem::remove_all(temp / "elsewhere");
    c.plant(own, temp.path());
    const auto folder = GetDownloadTempFolder("https://h/wayloft_64.exe", "Wayloft");
    EXPECT_EQ(folder.has_value(), c.fallsBack) << c.name;
    if (folder) {
      // rfind from position 0 tests for a prefix: the folder must lie under the squatted name
      // followed by a dot and more, not under that name itself.
      EXPECT_EQ(folder->rfind(own.string() + ".", 0), 0u) << *folder;
      EXPECT_EQ(std::filesystem::status(*folder).permissions(), std::filesystem::perms::owner_all) << c.name;
    }
    EXPECT_EQ(GetInitialDownloadFolder("https://h/wayloft_64.exe", "Wayloft").has_value(), c.fallsBack) << c.name;
    if (folder) std::filesystem::remove_all(std::filesystem::path(*folder).parent_path());
  }
}

// The product name is appended unless the last folder already carries it, as Wayloft Beta does.
// Backslashes count as separators; an empty, relative or parent-climbing path, or one with a
// control character such as a newline, yields nullopt.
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
      {"C:\\Apps", std::nullopt},  // a drive is a root on Windows only
      {"/opt/../etc", std::nullopt},
      {"/opt/a\nb", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(GetInstallDir(c.box, "Wayloft"), c.dir) << c.box;
}

// The maker's folder is added once: a path that already has it, even in the middle, comes back
// unchanged.
TEST(RunPathsTest, BrowsedFolderGetsTheMakerFolder) {
  EXPECT_EQ(withMakerFolder("/opt/Apps"), "/opt/Apps/Corvane");
  EXPECT_EQ(withMakerFolder("/opt/Apps/"), "/opt/Apps/Corvane");
  EXPECT_EQ(withMakerFolder("/opt/Corvane/Tools"), "/opt/Corvane/Tools");
}

// One matching placeholder is filled and the rest stays plain text, so %s, %n and %d in a
// translated string cannot reach for arguments that were not passed. 12.25 is exact in binary and
// its tie rounds to the even digit, hence 12.2.
TEST(FormatTextTest, OneValueAndNothingBeyond) {
  EXPECT_EQ(formatWithNumber("Installing... %0.f%%", 42.4), "Installing... 42%");
  EXPECT_EQ(formatWithNumber("Space available : %.1fGB", 12.25f), "Space available : 12.2GB");
  EXPECT_EQ(formatWithNumber("%s %n %.1f %d", 1.0), "%s %n 1.0 %d");
  EXPECT_EQ(formatWithText("Space required : %s", "300MB"), "Space required : 300MB");
  EXPECT_EQ(formatWithText("Space required : 300MB", "x"), "Space required : 300MB");
}

}  // namespace
}  // namespace window
