/*
 * Drives the main window through a headless driver and checks what the user sees, which events are
 * reported and which workflow steps are started. Each test calls open(), which gives the window
 * and leaves the driver ready. Environment values and the folder picker's answer are set before
 * that call, while session values are changed on the open window. Clicks and messages then end up
 * in three recorders: events, workflow calls and exits. Work that is posted to the window's loop
 * is seen only after settle() has run it.
 */
#include <gtest/gtest.h>

#include "platform/shell.h"
#include "skinkit/container.h"
#include "skinkit/controls/option.h"
#include "support/log_capture.h"
#include "tables/language_table.h"
#include "window/window_messages.h"
#include "window_fixture.h"

namespace window_test {
namespace {

using skinkit::Key;
using skinkit::SysCommand;

// Opening alone must not begin an install: the exact comparison of the workflow calls allows the
// queries and nothing more.
TEST_F(WindowTest, StartsCollapsedInTheDetectedLanguage) {
  window::InstallUIMainWnd& w = open();
  EXPECT_EQ(w.clientSize().cy, window::kCollapsedHeight);
  EXPECT_EQ(w.closeRequestKind, tables::MSG_CANCEL);
  EXPECT_EQ(w.animationFrameCount, 3);
  EXPECT_EQ(w.animationOptions.size(), 3u);
  EXPECT_FALSE(w.findControl("text_fail_retry")->isVisible());
  EXPECT_TRUE(events.has("CrashRate/Start/"));
  EXPECT_TRUE(events.has("DownloaderInfo00/Country/America"));
  EXPECT_TRUE(std::any_of(events.events.begin(), events.events.end(),
                          [](const std::string& e) { return e.rfind("PC/SysOS/", 0) == 0; }));
  EXPECT_EQ(workflow.calls, std::vector<std::string>{"queries"});
  EXPECT_EQ(w.findControl("install_btn")->text(), "Install now");
  // The language switch hid the links and its message shows them again.
  EXPECT_TRUE(shown("license_link"));
  EXPECT_TRUE(shown("install_setting"));
  EXPECT_EQ(w.findControl("install_file_path_edit")->text(), w.session().defaultInstallPath);
}

// The download host setting is read at run time: the packed configure.xml's URLs follow it.
TEST_F(WindowTest, DownloadHostSettingRewritesThePackedUrls) {
  // Set ahead of open() so that the value is in place whenever the window reads its packed
  // configuration.
  env.set("WAYLOFT_PRODUCT_DOWNLOAD_HOST", "127.0.0.1:8443");
  window::InstallUIMainWnd& w = open();
  for (const char* name : {"Download_url", "Extra_download_url"}) {
    EXPECT_EQ(w.configureLabel(name), "https://127.0.0.1:8443/downloads/extra/wayloft_wayloft_64.exe") << name;
  }
}

// The second window opens within the same test, so whatever marks the first run has to outlive the
// window object. The recorder is emptied in between; otherwise the PC/ events of the first opening
// would fail the loop at the end.
TEST_F(WindowTest, FirstRunEventsOnlyOnce) {
  open();
  // A search that is limited to position 0 is a prefix test, since the rest of the event is the
  // machine's own language and varies.
  EXPECT_TRUE(std::any_of(events.events.begin(), events.events.end(),
                          [](const std::string& e) { return e.rfind("PC/SysLanguage/", 0) == 0; }));
  wnd.reset();
  events.events.clear();
  open();
  for (const std::string& event : events.events) EXPECT_NE(event.rfind("PC/", 0), 0u) << event;
}

// Clicking the same link again folds the panel in, but clicking the other one while it is open
// only switches the page: index 0 becomes 1 and the height stays expanded. A second click on that
// one then collapses the window.
TEST_F(WindowTest, FoldOutToggles) {
  window::InstallUIMainWnd& w = open();
  auto* panels = w.find<skinkit::TabLayout>("set_layout");
  ASSERT_TRUE(driver->clickLink("license_link"));
  EXPECT_EQ(w.clientSize().cy, window::kExpandedHeight);
  EXPECT_EQ(panels->currentIndex(), 0);
  ASSERT_TRUE(driver->clickLink("license_link"));
  EXPECT_EQ(w.clientSize().cy, window::kCollapsedHeight);

  driver->clickLink("license_link");
  ASSERT_TRUE(driver->click("install_setting"));
  EXPECT_EQ(panels->currentIndex(), 1);
  EXPECT_EQ(w.clientSize().cy, window::kExpandedHeight);
  driver->click("install_setting");
  EXPECT_EQ(w.clientSize().cy, window::kCollapsedHeight);
  EXPECT_TRUE(events.has("DownloaderInfo00/DownloadSetting/"));
}

// The box starts ticked, so the first click withdraws consent and disables the button, and the
// second gives it back.
TEST_F(WindowTest, ConsentEnablesInstall) {
  window::InstallUIMainWnd& w = open();
  ASSERT_TRUE(driver->click("license_checkbox"));
  EXPECT_FALSE(w.findControl("install_btn")->isEnabled());
  EXPECT_TRUE(events.has("DownloaderInfo00/DisagreeTermsService/"));
  driver->click("license_checkbox");
  EXPECT_TRUE(w.findControl("install_btn")->isEnabled());
  EXPECT_TRUE(events.has("DownloaderInfo/AgreeProxy/"));
}

TEST_F(WindowTest, InstallClickReportsAndStarts) {
  window::InstallUIMainWnd& w = open();
  w.findControl("install_file_path_edit")->setText("/srv/apps");
  ASSERT_TRUE(driver->click("install_btn"));
  const std::vector<std::string> expected = {"DownloaderInfo00/ClickInstall001/", "Download/2.DownStart/",
                                             "Other/ImprovementPlan/Enable", "Other/SetLanguage/English",
                                             "Other/SetPath/"};
  // Guards the iterator arithmetic below, which would step before the beginning if fewer than five
  // events had been recorded.
  ASSERT_GE(events.events.size(), expected.size());
  // Only the last five events are compared, because opening the window has already recorded
  // others. Their order is part of the check.
  EXPECT_EQ(std::vector<std::string>(events.events.end() - 5, events.events.end()), expected);
  EXPECT_EQ(workflow.calls.back(), "start");
}

// The outcome of the close button depends on closeRequestKind. With MSG_CANCEL a box asks first,
// and No leaves the program running; with MSG_FINISH no box appears, the window hides and the
// program quits.
TEST_F(WindowTest, CloseRequestBeforeAndAfterARun) {
  window::InstallUIMainWnd& w = open();
  LogCapture log;  // after the window, which points the log at its own file
  int boxes = 0;
  w.setMessageBoxHookForTesting([&](window::MessageBoxWnd& box) {
    ++boxes;
    EXPECT_EQ(box.kind(), tables::MSG_CANCEL);
    skinkit::HeadlessDriver(box).click("btn_no");
  });
  ASSERT_TRUE(driver->click("closebtn"));
  driver->settle();  // the box goes away
  EXPECT_EQ(boxes, 1);
  // The log says which box it was, what it said and what the user answered.
  const std::vector<std::string> lines = log.messages();
  const auto shown = std::find(lines.begin(), lines.end(), " ShowMsgBox: 2");
  ASSERT_NE(shown, lines.end());
  // Three entries are needed from here on: the kind, the text shown and the answer. This also
  // makes reading shown[1] valid.
  ASSERT_GE(lines.end() - shown, 3);
  EXPECT_EQ(shown[1].rfind(" Message box MSG_CANCEL shown: ", 0), 0u) << shown[1];
  EXPECT_EQ(shown[1].find("(no text)"), std::string::npos) << shown[1];
  EXPECT_NE(std::find(shown, lines.end(), " Message box MSG_CANCEL answered: no"), lines.end());
  EXPECT_TRUE(events.has("DownloaderInfo/CloseDownloadWindow/"));
  EXPECT_EQ(exits.quits, 0);
  EXPECT_TRUE(exits.exits.empty());

  w.closeRequestKind = tables::MSG_FINISH;
  driver->click("closebtn");
  // Still 1 from the earlier question, which proves that this close did not ask.
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(exits.quits, 1);
  EXPECT_FALSE(w.isVisible());
  const auto close = std::find(events.events.begin(), events.events.end(), "CrashRate/Close//now");
  ASSERT_NE(close, events.events.end());
  EXPECT_EQ(*(close + 1), "DownloaderInfo/CloseInstallCompleteWindow/");
}

// Alt+F4 goes round the question that the close button asks at this stage: one system command
// already counts as a quit.
TEST_F(WindowTest, EscapeDoesNothingAndAltF4Quits) {
  window::InstallUIMainWnd& w = open();
  driver->pressKey(Key::Escape);
  driver->settle();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(exits.quits, 0);
  driver->sysCommand(SysCommand::Close);
  EXPECT_EQ(exits.quits, 1);
  EXPECT_TRUE(events.has("CrashRate/Close//now"));
}

// One button has several meanings. With the failure controls hidden it finishes, and the ending of
// Extra_download_url decides how: .exe is launched, .apk is revealed in its folder. Once those
// controls are visible it means try again.
TEST_F(WindowTest, TryAgainAndFinish) {
  window::InstallUIMainWnd& w = open();
  w.find<skinkit::TabLayout>("page_layout")->selectItem(1);
  w.session().configure->Extra_download_url = "https://h/wayloft.exe";
  driver->click("start_app");
  EXPECT_EQ(workflow.calls.back(), "launch");
  w.session().configure->Extra_download_url = "https://h/wayloft.apk";
  driver->click("start_app");
  EXPECT_EQ(workflow.calls.back(), "reveal");

  for (const char* name : {"text_fail_retry", "text_fail_advice", "img_warning"}) w.findControl(name)->setVisible(true);
  driver->click("start_app");
  EXPECT_TRUE(events.has("Download/8-1.ClickTryAgain/First"));
  // The first retry sets this flag, and the next click is therefore reported as Retry instead of
  // First.
  EXPECT_TRUE(w.session().isRetry);
  driver->click("start_app");
  EXPECT_TRUE(events.has("Download/8-1.ClickTryAgain/Retry"));
  // The subprograms step has to come before the start on a retry.
  EXPECT_EQ(std::vector<std::string>(workflow.calls.end() - 2, workflow.calls.end()),
            (std::vector<std::string>{"subprograms", "start"}));
}

// Types 1 and 3 take the www address, type 2 takes the cdn one, and type 4 opens nothing. The list
// order does not decide this, since the cdn address comes first and types 1 and 3 still pass over
// it.
TEST_F(WindowTest, ManualDownloadLinkChoosesByDownloaderType) {
  window::InstallUIMainWnd& w = open();
  std::vector<std::string> opened;
  // Collects the addresses in place of a real browser and reports success. It is declared after
  // the vector it fills, so it is gone before the vector is.
  platform::ScopedShellOpenForTesting shell([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  w.session().spTrackEnabled = false;
  w.session().configure->directUrlList = {"https://cdn.corvane.com/a.exe", "https://www.corvane.com/b.exe"};
  struct Case {
    int type;
    std::string url;
  } cases[] = {{1, "https://www.corvane.com/b.exe"}, {3, "https://www.corvane.com/b.exe"},
               {2, "https://cdn.corvane.com/a.exe"}, {4, ""}};
  auto* advice = w.findControl("text_fail_advice");
  // The link can be clicked only when the control is visible, has link markup in its text and sits
  // on the selected page, so all three are arranged here.
  advice->setVisible(true);
  advice->setText("{a}here{/a}");
  w.find<skinkit::TabLayout>("page_layout")->selectItem(1);
  driver->settle();
  for (const Case& c : cases) {
    opened.clear();
    w.session().configure->Downloader_type = c.type;
    ASSERT_TRUE(driver->clickLink("text_fail_advice"));
    EXPECT_EQ(opened, c.url.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.url}) << c.type;
  }
  // With no cdn entry type 2 finds nothing in the list. It does not fall back to the www address,
  // but it does use the current URL once one is set.
  w.session().configure->directUrlList = {"https://www.corvane.com/b.exe"};
  w.session().configure->Downloader_type = 2;
  opened.clear();
  driver->clickLink("text_fail_advice");
  EXPECT_TRUE(opened.empty());
  w.session().setCurrentUrl("https://dl.corvane.com/now.exe");
  driver->clickLink("text_fail_advice");
  EXPECT_EQ(opened, std::vector<std::string>{"https://dl.corvane.com/now.exe"});
  EXPECT_TRUE(events.has("Download/8-2.ClickInstallLink/First"));
}

// The maker folder is added only when the path lacks it: Apps becomes Apps/Corvane, while
// /srv/Corvane/Tools already contains it and stays as it is. An empty optional stands for a
// cancelled picker, which leaves the default path and reports no event.
TEST_F(WindowTest, BrowseAppendsTheMakerFolder) {
  // The picker's answer belongs to the display, so each case opens its own window.
  struct Case {
    std::optional<std::string> answer;
    std::string box;
  } cases[] = {{(temp / "Apps").string(), (temp / "Apps" / "Corvane").string()},
               {"/srv/Corvane/Tools", "/srv/Corvane/Tools"},
               {std::nullopt, ""}};
  for (const Case& c : cases) {
    app.setFolderPickerAnswerForTesting(c.answer);
    events.events.clear();
    window::InstallUIMainWnd& w = open();
    driver->click("install_setting");
    ASSERT_TRUE(driver->click("browser_btn"));
    EXPECT_EQ(w.findControl("install_file_path_edit")->text(), c.box.empty() ? w.session().defaultInstallPath : c.box);
    EXPECT_EQ(events.has("DownloaderInfo00/DownloadPath/"), c.answer.has_value());
    if (c.answer) {
      EXPECT_GT(w.freeSpaceGb, 0);
      EXPECT_NE(w.findControl("space_free")->text().find("GB"), std::string::npos);
    }
    wnd.reset();
  }
}

TEST_F(WindowTest, LanguagePickAppliesIt) {
  window::InstallUIMainWnd& w = open();
  driver->click("install_setting");
  ASSERT_TRUE(driver->chooseItem("language_combox", 4));
  driver->settle();
  EXPECT_EQ(w.session().languageIndex, 4);
  EXPECT_TRUE(events.has("DownloaderInfo00/LanguageSetting/ChangeLanguageToGerman"));
  EXPECT_EQ(w.findControl("install_btn")->text(), w.GetLanguageText("install_page", "install_btn", 4));
  // The German licence text is 1485 high, and the layout adds a fixed 170 around it, which makes
  // 1655.
  EXPECT_EQ(w.findControl("license_text_layout")->fixedHeight(), 1485 + 170);
  EXPECT_EQ(w.progressFormat, w.GetLanguageText("install_page", "install_label", 4));
}

// The reported region and the language used are separate results. For nl_NL the region is Dutch
// (Standard), yet the window runs with index 0, although the table itself gives 12 for that
// language id.
TEST_F(WindowTest, DetectionFollowsTheLocale) {
  struct Case {
    const char* locale;
    std::string region;
    int index;
  } cases[] = {{"es_MX.UTF-8", "Mexico", 3}, {"nl_NL.UTF-8", "Dutch (Standard)", 0},
               {"en_IN.UTF-8", "Unknown--16393", 0}, {"zh_CN.UTF-8", "China", 2}};
  for (const Case& c : cases) {
    env.set("LC_ALL", c.locale);
    events.events.clear();
    window::InstallUIMainWnd& w = open();
    EXPECT_TRUE(events.has("DownloaderInfo00/Country/" + c.region)) << c.locale;
    EXPECT_EQ(w.session().languageIndex, c.index) << c.locale;
    wnd.reset();
  }
}

TEST_F(WindowTest, ChineseLicenceHeightBySite) {
  env.set("LC_ALL", "zh_CN.UTF-8");
  window::InstallUIMainWnd& w = open();
  // The site of the build is not fixed here, so the first expectation is computed from it; the
  // later ones use known sites.
  const int site = w.session().Site_id;
  EXPECT_EQ(w.findControl("license_text_layout")->fixedHeight(), tables::licenceHeight(2, site) + 170);
  w.session().Site_id = 290;
  // A changed site takes effect only when the language is applied again: 290 gives 1900 + 170 =
  // 2070, and 336 gives 1095 + 170 = 1265.
  w.ApplyLanguage();
  EXPECT_EQ(w.findControl("license_text_layout")->fixedHeight(), 1900 + 170);
  w.session().Site_id = 336;
  w.ApplyLanguage();
  EXPECT_EQ(w.findControl("license_text_layout")->fixedHeight(), 1095 + 170);
}

TEST_F(WindowTest, MissingLicenceControlSkipsOnlyTheLicence) {
  window::InstallUIMainWnd& w = open();
  w.findControl("license_text")->setText("kept");
  // Renaming makes the lookup by name fail, as if the skin had no such control. The licence text
  // and the language event are then skipped, but the button still gets its text.
  w.findControl("license_english")->setName("renamed");
  events.events.clear();
  w.ApplyLanguage();
  EXPECT_EQ(w.findControl("license_text")->text(), "kept");
  EXPECT_FALSE(events.has("DownloaderInfo00/LanguageSetting/ChangeLanguageToEnglish"));
  EXPECT_EQ(w.findControl("install_btn")->text(), "Install now");
}

TEST_F(WindowTest, WindowMessages) {
  window::InstallUIMainWnd& w = open();
  driver->click("install_setting");
  // Hidden and folded out first, so that both effects of the install-ended message can be seen:
  // the window comes back and is collapsed.
  w.hide();
  w.postMessage(window::WM_INSTALL_ENDED);
  w.postMessage(window::WM_CLEAR_APP_DATA);
  driver->settle();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.clientSize().cy, window::kCollapsedHeight);
  EXPECT_EQ(workflow.calls.back(), "clear");
}

TEST_F(WindowTest, WorkerUpdatesArriveInOrder) {
  window::InstallUIMainWnd& w = open();
  // The worker is joined before the loop runs, so runOnWindowThread must queue its work and
  // return. If it waited for the window thread, the join would never end.
  std::thread worker([&] {
    for (int i = 0; i <= 100; ++i) {
      // The counter is captured by value because the loop has moved on by the time the update
      // runs.
      w.runOnWindowThread([&w, i] { w.findControl("install_label")->setText(std::to_string(i)); });
    }
  });
  worker.join();
  driver->settle();
  // The value 100 was posted last, so any other text would mean that an older update had overtaken
  // it or that the last one was lost.
  EXPECT_EQ(w.findControl("install_label")->text(), "100");
}

}  // namespace
}  // namespace window_test
