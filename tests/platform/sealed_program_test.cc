// A program held so that the bytes checked are the bytes that run, on real files and real
// processes: the shell of the system plays the setup.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/file_md5.h"
#include "platform/process_launcher.h"
#include "platform/sealed_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::SealedProgram;
using testing_support::TempDir;

constexpr const char* kShell = "/bin/sh";

// Runs the held program as the setups are run; its exit code, or -1.
int exitCodeOf(const SealedProgram& program, const std::string& commandLine) {
  auto launched = platform::launchSealedWithCommandLine(program, "setup.exe", commandLine);
  if (!launched.process) return -1;
  launched.process->wait();
  const auto status = launched.process->exitStatus();
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

class SealedProgramTest : public ::testing::Test {
 protected:
  SealedProgramTest() {
    fs::permissions(temp_.path(), fs::perms::owner_all);
    fs::copy_file(kShell, setup_);
  }
  TempDir temp_;
  fs::path setup_ = temp_ / "setup.exe";
};

// Whatever happens to the file after it was read, the held bytes are checked and started.
TEST_F(SealedProgramTest, ChangesToTheFileAfterwardsChangeNothing) {
  const std::string digest = platform::fileMd5Hex(setup_.string());
  auto program = SealedProgram::load(setup_.string());
  ASSERT_TRUE(program);
  EXPECT_EQ(program->holding(), SealedProgram::Holding::SealedMemory);
  {
    std::ofstream rewrite(setup_, std::ios::binary | std::ios::trunc);  // the same file, in place
    rewrite << "#!/bin/sh\nexit 3\n";
  }
  EXPECT_EQ(platform::md5Hex(*program), digest);
  EXPECT_EQ(exitCodeOf(*program, "-c \"exit 7\""), 7);
  testing_support::writeFile(temp_ / "other", "#!/bin/sh\nexit 4\n");
  fs::rename(temp_ / "other", setup_);
  EXPECT_EQ(exitCodeOf(*program, "-c \"exit 7\""), 7);
}

TEST_F(SealedProgramTest, HeldBytesCannotBeWritten) {
  auto program = SealedProgram::load(setup_.string());
  ASSERT_TRUE(program);
  const std::string self = "/proc/self/fd/" + std::to_string(program->handle());
  const int writer = ::open(self.c_str(), O_WRONLY);
  // The seals refuse a writable open, or at the latest the write.
  if (writer >= 0) {
    EXPECT_EQ(::pwrite(writer, "#!", 2, 0), -1);
    ::close(writer);
  }
  EXPECT_EQ(platform::md5Hex(*program), platform::fileMd5Hex(kShell));
}

TEST_F(SealedProgramTest, MissingFileOrLinkIsNotHeld) {
  int error = 0;
  EXPECT_FALSE(SealedProgram::load((temp_ / "missing.exe").string(), &error));
  EXPECT_EQ(error, ENOENT);
  fs::create_symlink(setup_, temp_ / "link.exe");
  EXPECT_FALSE(SealedProgram::load((temp_ / "link.exe").string(), &error));
  EXPECT_EQ(error, EACCES);
}

// A setup in a folder mounted without the right to run programs runs all the same.
TEST_F(SealedProgramTest, RunsFromAFolderThatForbidsRunningPrograms) {
  const fs::path mounted = temp_ / "noexec";
  fs::create_directory(mounted);
  ASSERT_EQ(::mount("tmpfs", mounted.c_str(), "tmpfs", MS_NOEXEC | MS_NOSUID | MS_NODEV, "mode=0700,size=16m"), 0)
      << std::strerror(errno);
  fs::copy_file(kShell, mounted / "setup.exe");
  {
    auto program = SealedProgram::load((mounted / "setup.exe").string());
    ASSERT_TRUE(program);
    EXPECT_EQ(exitCodeOf(*program, "-c \"exit 7\""), 7);
  }
  ASSERT_EQ(::umount(mounted.c_str()), 0);
}

// Runs `body` in a child process of a private process namespace whose system refuses
// executable memory files (vm.memfd_noexec 2, set there only); its exit code, or -1.
int exitCodeWhereMemoryFilesMayNotRun(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(10);
    const pid_t inner = ::fork();
    if (inner < 0) ::_exit(11);
    if (inner == 0) {
      {
        std::ofstream policy("/proc/sys/vm/memfd_noexec");
        policy << "2\n";
        if (!policy.flush()) ::_exit(12);
      }
      ::_exit(body());
    }
    int status = 0;
    ::waitpid(inner, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 15);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Where memory files may not run, a private unnamed copy is held and started instead.
TEST_F(SealedProgramTest, FallsBackToAPrivateCopyWhereMemoryFilesMayNotRun) {
  EXPECT_EQ(exitCodeWhereMemoryFilesMayNotRun([&] {
              auto program = SealedProgram::load(setup_.string());
              if (!program) return 13;
              if (program->holding() != SealedProgram::Holding::PrivateCopy) return 14;
              testing_support::writeFile(setup_, "#!/bin/sh\nexit 3\n");
              return exitCodeOf(*program, "-c \"exit 7\"");
            }),
            7);
  // Nothing is left in the folder: the copy had no name.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp_.path()), fs::directory_iterator()), 1);
}

// The private copy is the user's own file: another process of the same user must not reach it
// through /proc/<pid>/fd either (change its mode, open it for writing) between the check and
// the start. Run as an ordinary user whose process may be inspected, as most are.
TEST_F(SealedProgramTest, APrivateCopyCannotBeRewrittenThroughTheProcessFolder) {
  constexpr uid_t kUser = 65534;  // nobody
  ASSERT_EQ(::chown(temp_.path().c_str(), kUser, kUser), 0);
  ASSERT_EQ(::chown(setup_.c_str(), kUser, kUser), 0);
  EXPECT_EQ(exitCodeWhereMemoryFilesMayNotRun([&] {
              if (::setgroups(0, nullptr) != 0 || ::setresgid(kUser, kUser, kUser) != 0 ||
                  ::setresuid(kUser, kUser, kUser) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0) {
                return 16;
              }
              auto program = SealedProgram::load(setup_.string());
              if (!program) return 13;
              if (program->holding() != SealedProgram::Holding::PrivateCopy) return 14;
              // The system's own number of this process: the namespace's is not the one /proc knows.
              const std::string held = "/proc/" + fs::read_symlink("/proc/self").string() + "/fd/" +
                                       std::to_string(program->handle());
              const pid_t watcher = ::fork();
              if (watcher == 0) {
                // A program of its own (a script would not start from a descriptor at all).
                ::chmod(held.c_str(), 0700);
                std::error_code ignored;
                fs::copy_file("/bin/false", held, fs::copy_options::overwrite_existing, ignored);
                ::_exit(0);
              }
              if (watcher < 0 || ::waitpid(watcher, nullptr, 0) != watcher) return 17;
              return exitCodeOf(*program, "-c \"exit 7\"");
            }),
            7);
}

}  // namespace
