// The platform layer's Windows facilities under Wine: the trust check of a signed, a tampered
// and an unsigned program, the known folders, the registry with its 32-bit view, starting a
// process and finding it in the snapshot, and the single-instance mutex and window.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "host_path.h"
#include "platform/file_trust.h"
#include "platform/process_launcher.h"
#include "platform/process_list.h"
#include "platform/registry.h"
#include "platform/single_instance.h"
#include "platform/special_folders.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "system/signature_verification.h"

namespace {

namespace fs = std::filesystem;
namespace status = platform::trust_status;
using platform::RegistryKeyPath;
using platform::RegistryRoot;
using platform::RegistryView;
using windows_test::hostPath;

// Both paths are worked out during start-up of the program, before a test runs. The tests use them
// as plain strings, to read the file, to check it and to start it.
const std::string kSignedSetup = hostPath(WAYLOFT_DEMO_SETUP_WIN);
const std::string kUnsignedSetup = hostPath(WAYLOFT_DEMO_SETUP_WIN_UNSIGNED);

// With process id 1234, "run" becomes "run1234". The suffix keeps two test processes running at
// once from meeting in the same registry key, mutex or window class; within one process equal
// names still collide, so each caller passes its own.
std::string unique(const std::string& name) { return name + std::to_string(GetCurrentProcessId()); }

TEST(WinFileTrust, SignedTamperedUnsignedAndMissingFiles) {
  testing_support::TempDir dir;
  const std::string tampered = (dir / "tampered.exe").string();
  std::string bytes = testing_support::readFile(kSignedSetup);
  // The index below needs a byte to change: with an empty string it would be 0, the terminator,
  // which may not be altered.
  ASSERT_GT(bytes.size(), 4096u);
  // XOR with a nonzero value changes the byte whatever it was, and the file keeps its length.
  bytes[bytes.size() / 3] ^= 0x5A;  // inside the signed image, far from the signature at the end
  testing_support::writeFile(tampered, bytes);

  struct Case {
    const char* what;
    std::string path;
    bool trusted;
  } cases[] = {
      {"signed", kSignedSetup, true},
      {"one byte changed after signing", tampered, false},
      {"never signed", kUnsignedSetup, false},
      {"missing", (dir / "missing.exe").string(), false},
  };
  // Each path goes through both entry points, which must give the same verdict. The status is
  // printed in hex when they don't.
  for (const Case& c : cases) {
    const platform::FileTrust trust = platform::verifyFileTrust(c.path);
    EXPECT_EQ(trust.status == status::kSuccess, c.trusted) << c.what << ": 0x" << std::hex << trust.status;
    EXPECT_EQ(FuntionImpl::VerifyEmbeddedSignature(c.path), c.trusted) << c.what;
  }
  // The table accepts any status but success for a refusal. Here the exact one matters, because
  // the message is chosen from it.
  const platform::FileTrust unsigned_ = platform::verifyFileTrust(kUnsignedSetup);
  EXPECT_EQ(unsigned_.status, status::kNoSignature);
  EXPECT_EQ(FuntionImpl::signatureVerificationMessage(unsigned_.status, unsigned_.lastError, "s.exe"),
            "The file \"s.exe\" is not signed.");
}

TEST(WinKnownFolders, EachIsAnExistingFolder) {
  // The list is built whole before the first pass, so all five lookups have run by then, and its
  // strings live until the loop ends.
  for (const auto& [name, folder] : {std::pair{"home", platform::homeFolder()},
                                     std::pair{"temporary", platform::temporaryFolder()},
                                     std::pair{"private temporary", platform::privateTemporaryFolder()},
                                     std::pair{"desktop", platform::desktopFolder()},
                                     std::pair{"Program Files", platform::programFilesFolder()}}) {
    ASSERT_FALSE(folder.empty()) << name;
    EXPECT_TRUE(fs::is_directory(folder)) << name << ": " << folder;
  }
}

TEST(WinRegistry, ValuesLiveAndDieWithTheirKey) {
  const RegistryKeyPath key{RegistryRoot::CurrentUser, "Software\\WayloftTest\\" + unique("run")};
  EXPECT_FALSE(platform::registryKeyExists(key));
  EXPECT_FALSE(platform::readRegistryString(key, "Name"));
  // The key was absent just above, so this write also has to create it.
  ASSERT_TRUE(platform::writeRegistryString(key, "Name", "Wayloft ü 文字"));
  EXPECT_EQ(platform::readRegistryString(key, "Name"), "Wayloft ü 文字");
  // The empty middle entry is the hard case: the registry ends such a list with an empty string,
  // so a reader stopping at the first one would return only "C:\a".
  ASSERT_TRUE(platform::writeRegistryMultiString(key, "Renames", {"C:\\a", "", "C:\\b"}));
  EXPECT_EQ(platform::readRegistryMultiString(key, "Renames"), (std::vector<std::string>{"C:\\a", "", "C:\\b"}));
  // The callback gets no old value the first time and stores "1"; the second update gets "1" and
  // stores "2".
  ASSERT_TRUE(platform::updateRegistryString(key, "Count", [](std::optional<std::string> old) {
    return std::optional<std::string>(std::to_string(old ? std::stoi(*old) + 1 : 1));
  }));
  ASSERT_TRUE(platform::updateRegistryString(key, "Count", [](std::optional<std::string> old) {
    return std::optional<std::string>(std::to_string(old ? std::stoi(*old) + 1 : 1));
  }));
  EXPECT_EQ(platform::readRegistryString(key, "Count"), "2");
  EXPECT_TRUE(platform::deleteRegistryValue(key, "Name"));
  EXPECT_FALSE(platform::readRegistryString(key, "Name"));
  // "Renames" and "Count" are still there, so the deletion must cope with a key that holds values.
  EXPECT_TRUE(platform::deleteRegistryKey(key));
  EXPECT_FALSE(platform::registryKeyExists(key));
  platform::deleteRegistryKey({RegistryRoot::CurrentUser, "Software\\WayloftTest"});
}

// What a 32-bit program writes under HKLM\Software lands in the WOW6432Node of the 64-bit view.
TEST(WinRegistry, ThirtyTwoBitViewIsRedirected) {
  const std::string name = unique("WayloftViewTest");
  const RegistryKeyPath key32{RegistryRoot::LocalMachine, "SOFTWARE\\" + name, RegistryView::Registry32};
  // Same path text as key32; only the view differs, so what each finds depends on the redirection
  // alone.
  const RegistryKeyPath key64{RegistryRoot::LocalMachine, "SOFTWARE\\" + name, RegistryView::Registry64};
  const RegistryKeyPath redirected{RegistryRoot::LocalMachine, "SOFTWARE\\WOW6432Node\\" + name,
                                   RegistryView::Registry64};
  ASSERT_TRUE(platform::writeRegistryString(key32, "Where", "32"));
  EXPECT_EQ(platform::readRegistryString(redirected, "Where"), "32");
  // The write must not show up at the unredirected path as well.
  EXPECT_FALSE(platform::registryKeyExists(key64));
  EXPECT_TRUE(platform::deleteRegistryKey(key32));
}

TEST(WinProcesses, AStartedProgramIsInTheSnapshotUntilItEnds) {
  testing_support::ScopedEnvironment env;
  // This must be set before the launch, and the program must still be running when the snapshot is
  // taken.
  env.set("WAYLOFT_DEMO_SETUP_SECONDS", "2");
  testing_support::TempDir dir;
  const std::string folder = (dir / "Wayloft").string();
  auto started = platform::launchProcess(kSignedSetup, {kSignedSetup, "/VERYSILENT", "/DIR=" + folder + "\\"});
  ASSERT_TRUE(started.process) << started.error;
  const auto snapshot = platform::runningProcesses();
  ASSERT_TRUE(snapshot);
  // Matched by process id, since another process could have the same executable name.
  const auto found = std::find_if(snapshot->begin(), snapshot->end(), [&](const platform::RunningProcess& p) {
    return p.pid == started.process->pid();
  });
  ASSERT_NE(found, snapshot->end());
  EXPECT_EQ(found->executableName, "wayloft_setup.exe");
  EXPECT_TRUE(found->ownedByThisUser);

  ASSERT_TRUE(started.process->waitFor(std::chrono::seconds(60)));
  EXPECT_EQ(started.process->exitStatus(), 0);
  EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / "Wayloft.exe"));

  // The start itself succeeds and the program then ends with 2, unlike the missing file below,
  // which gives no process at all.
  auto refused = platform::launchProcess(kSignedSetup, {kSignedSetup, "/NOSUCHSWITCH"});
  ASSERT_TRUE(refused.process);
  refused.process->wait();
  EXPECT_EQ(refused.process->exitStatus(), 2);
  EXPECT_FALSE(platform::launchProcess((dir / "missing.exe").string(), {"missing.exe"}).process);
}

TEST(WinSingleInstance, TheNamedMutexIsHeldOnceAtATime) {
  const std::string name = unique("KVA_Downloader_test");
  std::unique_ptr<platform::InstanceLock> first, second;
  ASSERT_EQ(platform::InstanceLock::acquire(name, first), platform::kInstanceLockAcquired);
  // Both attempts come from one thread, and Windows lets a thread take a mutex it already owns
  // again, so a successful wait alone could not tell that the lock is held.
  EXPECT_EQ(platform::InstanceLock::acquire(name, second), platform::kInstanceLockHeldElsewhere);
  EXPECT_FALSE(second);
  // Destroying the lock object is what releases the name for the next attempt.
  first.reset();
  EXPECT_EQ(platform::InstanceLock::acquire(name, second), platform::kInstanceLockAcquired);
}

TEST(WinSingleInstance, ASecondStartAsksTheWindowOfTheClassToPresent) {
  const std::string className = unique("CV_UI_Frame_test");
  // Nobody listens yet, so the request must fail; the short limit keeps that from holding up the
  // test.
  EXPECT_FALSE(platform::askRunningInstanceToPresent(className, std::chrono::milliseconds(200)));
  std::atomic<int> presented{0};
  // The callback refers to the counter, which is declared first and so outlives the listener.
  auto listener = platform::PresentRequestListener::listen(className, [&](const std::string&) { ++presented; });
  ASSERT_TRUE(listener);
  EXPECT_FALSE(platform::PresentRequestListener::listen(className, [](const std::string&) {}));
  EXPECT_TRUE(platform::askRunningInstanceToPresent(className));
  // Read without waiting: the callback must have run by the time the request returns true.
  EXPECT_EQ(presented.load(), 1);
}

}  // namespace
