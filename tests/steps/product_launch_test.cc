// Finding the installed product and starting it, with a small script standing in for it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/log_capture.h"
#include "config/configure.h"
#include "support/fake_product.h"
#include "support/recording_event_sink.h"
#include "support/temp_dir.h"
#include "steps/product_launch.h"

namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so a test may change the folder, configuration
// and events in place. The process name set here matches the file writeFakeProduct creates.
class ProductLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configure_.loadState = CConfigure::kLoaded;
    configure_.Process_name = "Wayloft.exe";
  }

  testing_support::TempDir folder_;
  CConfigure configure_{327, 1033, 336};
  RecordingEventSink events_;
};

TEST_F(ProductLaunchTest, ProgramInTheFolderOrInItsTree) {
  const std::string dir = (folder_ / "Wayloft").string();
  fs::create_directories(folder_ / "Wayloft/docs");
  EXPECT_EQ(GetProductExePath(configure_, dir), "");
  const fs::path nested = writeFakeProduct(folder_ / "Wayloft/app/bin");
  EXPECT_EQ(GetProductExePath(configure_, dir), nested.string());
  EXPECT_EQ(GetProductExePath(configure_, "  " + dir + " "), nested.string());  // blanks around the box text
  // The nested copy still exists, so this shows that a program directly in the folder wins over
  // one deeper in the tree.
  const fs::path direct = writeFakeProduct(folder_ / "Wayloft");
  EXPECT_EQ(GetProductExePath(configure_, dir), direct.string());

  // Both programs are on disk by now, so the empty answer comes from the load state alone.
  configure_.loadState = CConfigure::kNotLoaded;
  EXPECT_EQ(GetProductExePath(configure_, dir), "");
  configure_.loadState = CConfigure::kLoaded;
  EXPECT_EQ(GetProductExePath(configure_, std::nullopt), "");
  // From Wayloft/docs this name leads to Wayloft/Wayloft.exe, which exists, so an empty answer
  // means the name was turned down, not that the file was absent.
  configure_.Process_name = "../Wayloft/Wayloft.exe";  // a name from the server naming a path
  EXPECT_EQ(GetProductExePath(configure_, (folder_ / "Wayloft/docs").string()), "");
}

TEST_F(ProductLaunchTest, TreeSearchDoesNotFollowLinkedFolders) {
  fs::create_directories(folder_ / "tree/a");
  // The link leads back to the tree's own root, so following it would go round through
  // a/loop/a/loop. The first search has no match to stop it early.
  fs::create_directory_symlink(folder_ / "tree", folder_ / "tree/a/loop");
  EXPECT_EQ(FindFileInTree((folder_ / "tree").string(), "Wayloft.exe"), "");
  const fs::path found = writeFakeProduct(folder_ / "tree/a");
  EXPECT_EQ(FindFileInTree((folder_ / "tree").string(), "Wayloft.exe"), found.string());
}

TEST_F(ProductLaunchTest, DirectStartRunsInTheProductFolder) {
  const fs::path program = writeFakeProduct(folder_ / "Program Files/Wayloft");
  EXPECT_EQ(StartTargetMainExe("\"" + program.string() + "\"", 1, &events_), 0);
  // The start may return before the script has run, hence the wait. The script renames its
  // finished output to this name, so the file is complete once it exists.
  ASSERT_TRUE(waitForFile(program.parent_path() / "started"));
  EXPECT_EQ(testing_support::readFile(program.parent_path() / "started"), program.parent_path().string() + "\n");
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(ProductLaunchTest, DetachedStartRunsTheProductForTheDesktop) {
  const fs::path program = writeFakeProduct(folder_ / "Wayloft");
  EXPECT_EQ(StartTargetMainExe("\"" + program.string() + "\"", 0, &events_), 0);
  ASSERT_TRUE(waitForFile(program.parent_path() / "started"));
  EXPECT_EQ(testing_support::readFile(program.parent_path() / "started"), program.parent_path().string() + "\n");
}

TEST_F(ProductLaunchTest, MissingProgramFailsWithItsLineAndEvent) {
  // A quoted empty path must fail just as a missing file does. LogCapture cuts each line after its
  // first ") ", so the blank before the failed1 text belongs to the message.
  struct Case {
    int adminFlag;
    std::string quotedPath;
    const char* line;
  } cases[] = {{0, "\"" + (folder_ / "missing/Wayloft.exe").string() + "\"", " CreateProcess failed1 (2)"},
               {0, "\"\"", " CreateProcess failed1 (2)"},
               {1, "\"" + (folder_ / "missing/Wayloft.exe").string() + "\"", "CreateProcess failed3 (2)"},
               {1, "\"\"", "CreateProcess failed3 (2)"}};
  for (const auto& c : cases) {
    // A new log file and a new sink for each case keep the last line and the single event from
    // being an earlier case's.
    LogCapture log;
    RecordingEventSink events;
    EXPECT_EQ(StartTargetMainExe(c.quotedPath, c.adminFlag, &events), -1) << c.quotedPath;
    const auto lines = log.messages();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.line);
    EXPECT_EQ(events.events(), (std::vector<RecordingEventSink::Event>{{"Other", "StartWindowError", "2", false}}));
  }
}

}  // namespace
