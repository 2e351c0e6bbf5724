#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "skinkit/controls/label.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using window::MessageBoxWnd;

struct Seen {
  std::string describe, question, yes, no, icon;
  bool noShown = false;
};

class MessageBoxTest : public WindowTest {
 protected:
  // Shows a box of `kind`, notes what it shows, then clicks `button` (or closes it by Alt+F4).
  Seen show(int kind, const std::string& button, const std::string& detail = {}) {
    Seen seen;
    wnd->setMessageBoxHookForTesting([&](MessageBoxWnd& box) {
      seen.describe = box.findControl("msg_describe")->text();
      seen.question = box.findControl("msg_question")->text();
      seen.yes = box.findControl("btn_yes")->text();
      seen.no = box.findControl("btn_no")->text();
      seen.noShown = box.findControl("btn_no")->isVisible();
      seen.icon = box.findControl("iconimage")->bkImage();
      skinkit::HeadlessDriver boxDriver(box);
      boxDriver.pressKey(skinkit::Key::Escape);  // does nothing
      if (button == "alt+f4") {
        boxDriver.sysCommand(skinkit::SysCommand::Close);
      } else {
        EXPECT_TRUE(boxDriver.click(button)) << button;
      }
    });
    wnd->ShowMessageBox(kind, detail);
    driver->settle();
    return seen;
  }
};

TEST_F(MessageBoxTest, TextsButtonsAndIconsByKind) {
  open();
  struct Case {
    int kind;
    const char* describeKey;
    const char* yesText;
    const char* noText;
    const char* icon;
  } cases[] = {
      {0, "ReplaceDesText", "Replace", "Cancel", "skin/message_help.png"},
      {2, "CancelDesText", "Yes", "No", "skin/message_help.png"},
      {3, "AppExistDesText", "OK", nullptr, "skin/message_help.png"},
      {4, "PathErrorDesText", "OK", nullptr, "skin/message_exclamation.png"},
      {6, "InstallRunTimeOutDesText", "Confirm", nullptr, "skin/message_exclamation.png"},
      {7, "MD5FailDesText", "Confirm", nullptr, "skin/message_exclamation.png"},
      {8, "UrlFailDexText", "Confirm", nullptr, "skin/message_exclamation.png"},
      {9, "InternetFailDesText", "Confirm", nullptr, "skin/message_exclamation.png"},
      {10, "InternetTimeoutDesText", "Confirm", nullptr, "skin/message_exclamation.png"},
      {11, "NoEnoughSpaceDesText", "OK", nullptr, "skin/message_exclamation.png"},
      {12, "ClickShortcutToLaunchText", "Confirm", nullptr, "skin/message_exclamation.png"},
      {13, "ProxyFailDesText", "Confirm", nullptr, "skin/message_exclamation.png"},
      {14, "FilesFailDesText", "Confirm", nullptr, "skin/message_exclamation.png"},
  };
  for (const Case& c : cases) {
    // Kinds 0 and 2 have a No to press; the others close by their only button.
    const Seen seen = show(c.kind, c.noText ? "btn_no" : "btn_yes");
    EXPECT_EQ(seen.describe, wnd->GetLanguageText("message_page", c.describeKey, 0)) << c.kind;
    EXPECT_FALSE(seen.describe.empty()) << c.kind;
    EXPECT_EQ(seen.yes, c.yesText) << c.kind;
    EXPECT_EQ(seen.noShown, c.noText != nullptr) << c.kind;
    if (c.noText) {
      EXPECT_EQ(seen.no, c.noText) << c.kind;
    }
    EXPECT_EQ(seen.icon, c.icon) << c.kind;
  }
  // The finish box says the install is done; closed by its close button it ends nothing.
  const Seen finish = show(1, "closebtn");
  EXPECT_EQ(finish.describe, wnd->GetLanguageText("message_page", "FinshDesText", 0));
  EXPECT_EQ(finish.yes, "OK");
  EXPECT_FALSE(finish.noShown);
  EXPECT_TRUE(exits.exits.empty());
  EXPECT_EQ(std::count(workflow.calls.begin(), workflow.calls.end(), "clear"), 2);
}

// A box about the installer's files names the folder and what is wrong with it under its text.
TEST_F(MessageBoxTest, DetailTakesThePlaceOfTheQuestion) {
  open();
  const Seen seen = show(14, "btn_yes", "/tmp/wayloft-0: owned by another user");
  EXPECT_EQ(seen.describe, wnd->GetLanguageText("message_page", "FilesFailDesText", 0));
  EXPECT_EQ(seen.question, "/tmp/wayloft-0: owned by another user");
  EXPECT_EQ(show(3, "btn_yes").question, wnd->GetLanguageText("message_page", "AppExistQueText", 0));
}

TEST_F(MessageBoxTest, CancelYesEndsTheProcessAtOnce) {
  open();
  show(2, "btn_yes");
  EXPECT_EQ(exits.exits, std::vector<int>{0});
  EXPECT_EQ(exits.quits, 0);
  EXPECT_EQ(events.events.back(), "CrashRate/Close//now");
  EXPECT_FALSE(wnd->isVisible());
}

TEST_F(MessageBoxTest, FailedRunBoxesClearTheFilesHoweverClosed) {
  open();
  for (int kind : {6, 7}) {
    for (const char* how : {"btn_yes", "closebtn", "alt+f4"}) {
      workflow.calls.clear();
      show(kind, how);
      EXPECT_EQ(workflow.calls, std::vector<std::string>{"clear"}) << kind << " " << how;
    }
  }
  workflow.calls.clear();
  show(8, "closebtn");
  EXPECT_TRUE(workflow.calls.empty());
}

TEST_F(MessageBoxTest, MissingKeyLeavesTheTextEmpty) {
  open();
  // Czech has every key; a key the table names but no file holds stays empty.
  wnd->session().languageIndex = 19;
  const Seen seen = show(4, "btn_yes");
  EXPECT_EQ(seen.question, "");
  EXPECT_FALSE(seen.describe.empty());
}

TEST_F(MessageBoxTest, ShownFromTheInstallThreadWhichWaitsForTheAnswer) {
  open();
  std::atomic<bool> answered{false};
  wnd->setMessageBoxHookForTesting([](MessageBoxWnd& box) { skinkit::HeadlessDriver(box).click("btn_yes"); });
  std::thread installThread([&] {
    wnd->ShowMessageBox(tables::MSG_VERIFY_FAILED);
    // Through the loop, so that it wakes: a flag set from here alone could be missed by a
    // window thread already waiting for its next event.
    app.loop().post([&] { answered = true; });
  });
  app.loop().runUntil([&] { return answered.load(); });
  installThread.join();
  driver->settle();
  EXPECT_EQ(workflow.calls.back(), "clear");
}

}  // namespace
}  // namespace window_test
