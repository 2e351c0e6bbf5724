// The space check against the real disk through the platform's answer, once.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "steps/pre_install_checks.h"

namespace {

// Keeps the kinds of the boxes asked for instead of showing them, so that the test can tell
// whether a warning came.
class SilentWindow : public PreInstallWindow {
 public:
  void showMessageBox(int kind) override { boxes.push_back(kind); }
  std::optional<std::string> installDir() const override { return std::nullopt; }
  void showRunningPage() override {}
  std::vector<int> boxes;
};

TEST(RealDiskSpaceTest, FolderNotMadeYetIsAskedThroughItsNearestAncestor) {
  testing_support::TempDir folder;
  SilentWindow window;
  PreInstallChecks checks;
  checks.window = &window;
  checks.freeSpace = platform::freeDiskSpace;
  const auto space = std::filesystem::space(folder.path());
  // The expected answer is worked out from the disk the test runs on, so the test holds on a full
  // disk too: then the check must fail and a box must appear.
  const bool enough = space.available > kRequiredFreeBytes;
  EXPECT_EQ(CheckDiskSpace(checks, (folder / "not/made/yet").string()), enough);
  EXPECT_EQ(window.boxes.empty(), enough);
}

}  // namespace
