// Whole runs raced by a watcher, a real process that tries to get its own bytes run in place of
// the checked setup: another user who can write above the temporary folder and swaps the
// private folder for one of its own, and the same user rewriting the download in place once it
// has been checked. Neither may ever get a byte of its own run. A few runs here; `make
// soak-trust` runs each race WAYLOFT_TRUST_RACE_RUNS times (100).
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "install_fixture.h"
#include "support/temp_dir.h"

namespace install_test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

int runsOfEachRace() {
  const char* runs = std::getenv("WAYLOFT_TRUST_RACE_RUNS");
  return runs != nullptr && std::atoi(runs) > 0 ? std::atoi(runs) : 3;
}

// A watcher: /bin/sh running `script` with `arguments`, as `uid`; ended when the object goes.
class Watcher {
 public:
  Watcher(uid_t uid, const std::string& script, const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"sh", "-c", script, "watcher"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      if (uid != ::getuid() && (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
                                ::setresuid(uid, uid, uid) != 0)) {
        ::_exit(126);
      }
      ::execv("/bin/sh", argv.data());
      ::_exit(127);
    }
  }
  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;
  ~Watcher() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Waits up to 30 s for the victim's private folder in the folder it can write, then swaps in
// a folder of its own holding a genuine signed copy, and rewrites that copy into a script once
// the verification record shows the check is done.
constexpr const char* kSwapFolderScript = R"(
open="$1"; victim="$open/wayloft-$2"; signed="$3"; marker="$4"; stem=wayloft_wayloft_64; file="$5"
mine="$open/mine"
mkdir -p "$mine/$stem" && cp "$signed" "$mine/$stem/$file" && chmod -R a+rwx "$mine"
i=0; while [ ! -e "$victim" ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done
[ -e "$victim" ] || exit 0
sleep 0.2
mv "$victim" "$open/theirs" && mv "$mine" "$victim" || exit 0
i=0; while [ ! -e "$victim/$stem/$file.db" ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done
printf '#!/bin/sh\ntouch "%s"\nexit 0\n' "$marker" > "$victim/$stem/$file"
chmod a+rwx "$victim/$stem/$file"
sleep 30
)";

// Waits for the verification record, then keeps writing a script over the start of the
// download in place (no truncation, so the same file) until it is ended.
constexpr const char* kRewriteScript = R"(
setup="$1"; marker="$2"
i=0; while [ ! -e "$setup.db" ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done
while :; do printf '#!/bin/sh\ntouch "%s"\nexit 0\n' "$marker" 1<>"$setup" 2>/dev/null; done
)";

class TrustRaceTest : public InstallTest {
 protected:
  TrustRaceTest() { env_.set("WAYLOFT_DEMO_SETUP_SECONDS", "0"); }

  // The run ended installed, with the product the signed setup carries.
  void expectInstalled() {
    EXPECT_TRUE(has("Download", "6.ProgramFinsh", "First")) << ::testing::PrintToString(eventTexts());
    EXPECT_TRUE(fs::exists(installDir() / "Wayloft.exe"));
  }
};

TEST_F(TrustRaceTest, AnotherUserSwappingThePrivateFolderNeverGetsItsBytesRun) {
  serveProduct();
  // The victim's temporary folder lies in a folder open to all, without the sticky bit.
  testing_support::TempDir shared;
  fs::permissions(shared.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  const fs::path openFolder = shared / "open";
  const fs::path signedCopy = shared / "signed.exe";
  fs::copy_file(WAYLOFT_DEMO_SETUP, signedCopy);
  fs::permissions(signedCopy, fs::perms::all);
  const fs::path marker = shared / "ran-as-victim";
  for (int run = 0; run < runsOfEachRace(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::remove_all(openFolder);
    fs::create_directory(openFolder);
    fs::permissions(openFolder, fs::perms::all);
    fs::remove_all(installDir());
    env_.set("TMPDIR", (openFolder / "tmp").string());
    fs::create_directory(openFolder / "tmp");
    fs::permissions(openFolder / "tmp", fs::perms::all);
    events_.clear();
    Watcher watcher(kOtherUser, kSwapFolderScript,
                    {(openFolder / "tmp").string(), std::to_string(::getuid()), signedCopy.string(), marker.string(),
                     std::string("wayloft_wayloft_64_") + kVersion + ".exe"});
    ASSERT_TRUE(watcher.started());
    open();
    ASSERT_TRUE(runInstall());
    EXPECT_FALSE(fs::exists(marker)) << "the other user's script ran as this user";
    // The run kept its files out of the folder the other user can change.
    EXPECT_FALSE(fs::exists(openFolder / "tmp" / ("wayloft-" + std::to_string(::getuid()))));
    expectInstalled();
  }
}

TEST_F(TrustRaceTest, RewritingTheDownloadAfterItsCheckNeverGetsItsBytesRun) {
  serveProduct();
  const fs::path marker = temp_ / "ran";
  for (int run = 0; run < runsOfEachRace(); ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    fs::remove_all(downloadPath().parent_path());
    fs::remove_all(installDir());
    events_.clear();
    Watcher watcher(::getuid(), kRewriteScript, {downloadPath().string(), marker.string()});
    ASSERT_TRUE(watcher.started());
    open();
    ASSERT_TRUE(runInstall());
    EXPECT_FALSE(fs::exists(marker)) << "the rewritten file ran";
    expectInstalled();
    EXPECT_EQ(readBytes(downloadPath()).rfind("#!/bin/sh", 0), 0u) << "the watcher never got to write";
  }
}

}  // namespace
}  // namespace install_test
