// The download folder's files under Wine are opened by name inside the folder that passed its
// check, and the held setup starts only as itself. Each case moves folders as another process
// could at the worst moment: the folder above the download folder swapped for one holding other
// files right after the check (Wine lets a folder above an open one be moved; Windows does not),
// the download folder swapped between the setup's check and its start (through the host, which
// no share mode stops), and every folder above the held setup kept from another process's move.
#include <windows.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include "host_path.h"
#include "platform/checked_folder.h"
#include "platform/positioned_file.h"
#include "platform/process_launcher.h"
#include "platform/sealed_program.h"
#include "platform/win/folder_checked_hook.h"
#include "platform/win/wide_text.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

bool move(const fs::path& from, const fs::path& to) { return MoveFileExW(from.c_str(), to.c_str(), 0) != 0; }

// What the watcher, a real process of its own, says after moving `from` to `to` `how` ("move"
// as a Windows program does, "hostmove" through the host's mv): "moved 1 ..." when it did.
std::string movedByAnotherProcess(const char* how, const fs::path& from, const fs::path& to) {
  const fs::path report = fs::path(to.wstring() + L".report");
  const std::wstring watcher = platform::win::wide(windows_test::hostPath(WAYLOFT_RACE_WATCHER));
  std::wstring line = L"\"" + watcher + L"\" " + platform::win::wide(how) + L" \"" + from.wstring() + L"\" \"" +
                      to.wstring() + L"\" \"" + report.wstring() + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(watcher.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    return "not started";
  }
  WaitForSingleObject(info.hProcess, 60000);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return fs::exists(report) ? readFile(report) : "no report";
}

TEST(WinCheckedFolder, FilesAreReachedInTheCheckedFolderEvenWhenAFolderAboveIsSwapped) {
  struct Case {
    const char* what;
    std::function<bool(const std::string& path)> act;  // on <parent>\dl\<name>
    const char* name;
    const char* mine;    // the checked folder's file afterwards; null: gone
    // Wine renames and removes by the name a file was opened under, which the swap has led to
    // the other folder: there the call may fail, leaving both files as they were, and say so.
    // Windows does both on the file itself (and refuses the swap while the folder is held).
    bool byNameUnderWine = false;
    // The setup holds every folder above it before its check: the swap is refused.
    bool foldersHeld = false;
  };
  const Case cases[] = {
      {"written through the output file", [](const std::string& path) {
         platform::PositionedFile file;
         return file.openForUpdate(path) && file.writeAt(0, "XY", 2) == 2;
       }, "f", "XYiginal"},
      {"its size", [](const std::string& path) {
         std::int64_t size = 0;
         return platform::fileSize(path, size) && size == 8;
       }, "f", "original"},
      {"replaced as one step", [](const std::string& path) { return platform::replaceFileAtomically(path, "new"); },
       "f", "new", true},
      {"read", [](const std::string& path) { return platform::readCheckedFile(path, 100) == "original"; }, "f",
       "original"},
      {"removed", [](const std::string& path) { return platform::removeCheckedFile(path); }, "f", nullptr, true},
      {"found where only the checked folder has it", [](const std::string& path) {
         return platform::checkedFileExists(path);
       }, "only-mine", "original"},
      {"held for its start", [](const std::string& path) {
         const auto held = platform::SealedProgram::load(path);
         return held && held->bytes().size() == 8;
       }, "f", "original", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const fs::path parent = dir / "parent";
    const fs::path theirs = dir / "theirs";
    fs::create_directories(parent / "dl");
    fs::create_directories(theirs / "dl");
    writeFile(parent / "dl" / c.name, "original");
    writeFile(theirs / "dl" / "f", "theirs!!!!");
    bool swapped = false;
    platform::win::ScopedFolderCheckedHookForTesting hook([&](const std::string&) {
      if (!swapped) swapped = move(parent, dir / "parent.moved") && move(theirs, parent);
    });
    const bool done = c.act((parent / "dl" / c.name).string());
    if (c.foldersHeld) {
      EXPECT_FALSE(swapped) << "a folder above the held file was moved";
      EXPECT_TRUE(done);
      EXPECT_EQ(readFile(parent / "dl" / c.name), c.mine);
      continue;
    }
    ASSERT_TRUE(swapped) << "the folder above could not be moved";
    const fs::path mine = dir / "parent.moved" / "dl" / c.name;
    if (!done && c.byNameUnderWine) {
      EXPECT_EQ(readFile(mine), "original");
    } else if (c.mine) {
      EXPECT_TRUE(done);
      EXPECT_EQ(readFile(mine), c.mine);
    } else {
      EXPECT_TRUE(done);
      EXPECT_FALSE(fs::exists(mine));
    }
    // The other folder's file is untouched, and nothing new landed there.
    EXPECT_EQ(readFile(parent / "dl" / "f"), "theirs!!!!");
    EXPECT_EQ(std::distance(fs::directory_iterator(parent / "dl"), fs::directory_iterator()), 1);
  }
}

// The setup held for its check, then its folder swapped for one with another program under the
// same name before the start (by the host: Windows processes cannot move it, below): the start
// is refused, and the other program never runs.
TEST(WinSealedProgram, AFolderSwappedAfterTheCheckIsRefusedAtTheStart) {
  testing_support::TempDir dir;
  testing_support::ScopedEnvironment env;
  const fs::path marker = dir / "foreign-ran.txt";
  env.set("WAYLOFT_RACE_MARKER", marker.string());
  fs::create_directories(dir / "dl");
  fs::create_directories(dir / "theirs");
  fs::copy_file(windows_test::hostPath(WAYLOFT_DEMO_SETUP_WIN), dir / "dl" / "setup.exe");
  fs::copy_file(windows_test::hostPath(WAYLOFT_RACE_WATCHER), dir / "theirs" / "setup.exe");
  const std::string path = (dir / "dl" / "setup.exe").string();
  int error = 0;
  const auto held = platform::SealedProgram::load(path, &error);
  ASSERT_TRUE(held) << error;
  ASSERT_EQ(movedByAnotherProcess("hostmove", dir / "dl", dir / "dl.moved"), "moved 1\n");
  ASSERT_EQ(movedByAnotherProcess("hostmove", dir / "theirs", dir / "dl"), "moved 1\n");
  auto started = platform::launchSealedWithCommandLine(*held, path, "/VERYSILENT");
  if (started.process) started.process->wait();
  EXPECT_FALSE(started.process);
  EXPECT_EQ(started.error, EACCES);
  EXPECT_FALSE(fs::exists(marker)) << "the other program ran";
}

// Windows starts the held setup by its path, and a setup may open itself again by it: while it is
// held, no other process moves a folder on that path, and a folder another process already holds
// ready to move (open with delete access) is refused at the hold.
TEST(WinSealedProgram, NoFolderAboveTheHeldSetupMoves) {
  testing_support::TempDir dir;
  fs::create_directories(dir / "top" / "dl");
  writeFile(dir / "top" / "dl" / "setup.exe", "checked bytes");
  const std::string path = (dir / "top" / "dl" / "setup.exe").string();
  {
    const auto held = platform::SealedProgram::load(path);
    ASSERT_TRUE(held);
    for (const fs::path& folder : {dir / "top" / "dl", dir / "top"}) {
      SCOPED_TRACE(folder.string());
      EXPECT_EQ(movedByAnotherProcess("move", folder, folder.parent_path() / "moved").rfind("moved 0", 0), 0u);
    }
    EXPECT_EQ(readFile(path), "checked bytes");
  }
  {
    const platform::win::UniqueHandle poised(CreateFileW((dir / "top").c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                         nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    ASSERT_TRUE(poised);
    int error = 0;
    EXPECT_FALSE(platform::SealedProgram::load(path, &error));
    EXPECT_EQ(error, ETXTBSY);
  }
  // Let go, the same moves go through.
  EXPECT_EQ(movedByAnotherProcess("move", dir / "top", dir / "moved"), "moved 1 error 0\n");
}

}  // namespace
