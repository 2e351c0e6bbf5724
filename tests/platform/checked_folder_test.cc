// Folders no other user can change, on real folders with real owners: the tests run as root
// and hand folders to the unprivileged "nobody" to play the other user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/checked_folder.h"
#include "platform/positioned_file.h"
#include "platform/special_folders.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::CheckedFolder;
using platform::FolderTrust;
using testing_support::ScopedEnvironment;
using testing_support::TempDir;

constexpr uid_t kOtherUser = 65534;  // nobody

void make(const fs::path& folder, mode_t mode, uid_t owner = ::geteuid()) {
  fs::create_directories(folder);
  ASSERT_EQ(::chown(folder.c_str(), owner, owner == ::geteuid() ? ::getegid() : kOtherUser), 0);
  ASSERT_EQ(::chmod(folder.c_str(), mode), 0);
}

TEST(CheckedFolder, EveryComponentOfThePathIsJudged) {
  TempDir temp;
  struct Case {
    const char* what;
    mode_t upperMode;
    uid_t upperOwner;
    FolderTrust expected;
  };
  const Case cases[] = {
      {"private folders", 0700, ::geteuid(), FolderTrust::Trusted},
      {"a folder others may read", 0755, ::geteuid(), FolderTrust::Trusted},
      {"a system folder open to all that keeps entries to their owners", 01777, 0, FolderTrust::Trusted},
      {"a folder open to all", 0777, ::geteuid(), FolderTrust::OpenToOthers},
      {"a folder its group may write", 0775, ::geteuid(), FolderTrust::OpenToOthers},
      {"another user's folder", 0755, kOtherUser, FolderTrust::ForeignOwner},
      {"another user's sticky folder", 01777, kOtherUser, FolderTrust::ForeignOwner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path upper = temp / "upper";
    make(upper, c.upperMode, c.upperOwner);
    make(upper / "download", 0700);
    FolderTrust why = FolderTrust::Unreadable;
    const auto folder = CheckedFolder::open((upper / "download").string(), &why);
    EXPECT_EQ(why, c.expected);
    EXPECT_EQ(folder.has_value(), c.expected == FolderTrust::Trusted);
    // The download's files are refused in such a folder as well.
    platform::PositionedFile file;
    EXPECT_EQ(file.openForUpdate((upper / "download" / "setup.exe").string()), c.expected == FolderTrust::Trusted);
    fs::remove_all(upper);
  }
}

TEST(CheckedFolder, LinksOfTheGivenPathAreFollowedButNotInPlaceOfAFile) {
  TempDir temp;
  make(temp / "real", 0700);
  fs::create_directory_symlink(temp / "real", temp / "alias");
  const auto folder = CheckedFolder::open((temp / "alias").string());
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->path(), (temp / "real").string());
  testing_support::writeFile(temp / "elsewhere", "theirs");
  fs::create_symlink(temp / "elsewhere", temp / "real" / "setup.exe.xml");
  EXPECT_FALSE(platform::readCheckedFile((temp / "real" / "setup.exe.xml").string(), 100));
  platform::PositionedFile file;
  EXPECT_FALSE(file.openForUpdate((temp / "real" / "setup.exe.xml").string()));
  EXPECT_TRUE(platform::removeCheckedFile((temp / "real" / "setup.exe.xml").string()));
  EXPECT_EQ(testing_support::readFile(temp / "elsewhere"), "theirs");
}

TEST(CheckedFolder, RemovedFolderIsNoticed) {
  TempDir temp;
  make(temp / "download", 0700);
  const auto folder = CheckedFolder::open((temp / "download").string());
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->stillPresent());
  fs::remove(temp / "download");
  EXPECT_FALSE(folder->stillPresent());
}

// Another user squatting on the private folder's name: the run gets a fresh folder of its own,
// the same one again at the next start.
TEST(PrivateTemporaryFolder, SquattedNameFallsBackToAFolderOfOurOwn) {
  TempDir temp;
  make(temp / "tmp", 0755);
  ScopedEnvironment env;
  env.set("TMPDIR", (temp / "tmp").string());
  const fs::path usual = temp / "tmp" / ("wayloft-" + std::to_string(::getuid()));
  struct Case {
    const char* what;
    void (*squat)(const fs::path&);
  };
  const Case cases[] = {
      {"another user's private folder", [](const fs::path& p) { make(p, 0700, kOtherUser); }},
      {"another user's folder open to all", [](const fs::path& p) { make(p, 0777, kOtherUser); }},
      {"a link to a folder of theirs",
       [](const fs::path& p) {
         make(p.string() + "-target", 0777, kOtherUser);
         fs::create_directory_symlink(p.string() + "-target", p);
       }},
      {"a file", [](const fs::path& p) { testing_support::writeFile(p, ""); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.squat(usual);
    const std::string folder = platform::privateTemporaryFolder();
    EXPECT_EQ(folder.rfind(usual.string() + ".", 0), 0u) << folder;
    struct stat info {};
    ASSERT_EQ(::lstat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::geteuid());
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(platform::privateTemporaryFolder(), folder);
    fs::remove_all(temp / "tmp");
    make(temp / "tmp", 0755);
  }
}

// A temporary folder inside one that others may write is left for the system's own.
TEST(PrivateTemporaryFolder, TemporaryFolderOthersCouldSwapIsNotUsed) {
  TempDir temp;
  make(temp / "shared", 0777);
  make(temp / "shared" / "tmp", 0755);
  ScopedEnvironment env;
  env.set("TMPDIR", (temp / "shared" / "tmp").string());
  const std::string folder = platform::privateTemporaryFolder();
  EXPECT_EQ(folder.rfind("/tmp/wayloft-" + std::to_string(::getuid()), 0), 0u) << folder;
  EXPECT_FALSE(fs::exists(temp / "shared" / "tmp" / ("wayloft-" + std::to_string(::getuid()))));
}

}  // namespace
