#include "window_review.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/headless_driver.h"
#include "tables/message_kind.h"
#include "window/install_ui_main_wnd.h"

namespace skinreview {
namespace {

using window::InstallUIMainWnd;

constexpr double kReviewProgress = 42;
// A folder the picker answers with: it gains the maker's folder in the path box.
constexpr const char* kBrowsedFolder = "/srv/Apps";

struct SilentEvents : EventSink {
  int sendEvent(const std::string&, const std::string&, const std::string&, bool) override { return 0; }
};

// The review never ends the program; the window's exits are only noted.
struct StayingExit : window::ProcessExit {
  void quitMessageLoop() override {}
  void exitProcess(int) override {}
};

void setVisible(skinkit::Window& w, const char* name, bool visible) {
  if (skinkit::Control* c = w.findControl(name)) c->setVisible(visible);
}

// What the install workflow does to the window: the running page when Install is clicked,
// the finish and failure areas at the end of a run, all through the window's RunWindow side.
struct StandInWorkflow : window::InstallWorkflow {
  void startBackgroundQueries(InstallUIMainWnd&) override {}
  void startSubProgramQuery(InstallUIMainWnd&) override {}
  void StartInstallation(InstallUIMainWnd& w) override {
    w.showRunningPage();
    w.prepareRunningPage();
    w.session().installStarted = true;
    w.startRunningPageCarousel();
  }
  void LaunchProduct(InstallUIMainWnd&) override {}
  void RevealDownloadedFile(InstallUIMainWnd&) override {}
  void clearAppData(InstallUIMainWnd&) override {}
};

void finishRun(InstallUIMainWnd& w, int needStart) {
  w.setShortcutHintText();
  w.showProgress(100);
  w.enableCloseButton();
  w.endRun();
  w.showFinishButtons(needStart);
}

void failRun(InstallUIMainWnd& w) {
  w.enableCloseButton();
  w.showFailurePage();
  w.endRun();
}

// Drives the window as a user does, settling after each step (layout, repaint, posted
// messages); a step that finds nothing to act on is told on the standard error and counted.
class User {
 public:
  explicit User(InstallUIMainWnd& w) : w_(w), driver_(w) {}
  void click(const std::string& name) { check(driver_.click(name), "click " + name); }
  void clickLink(const std::string& name) { check(driver_.clickLink(name), "click the link of " + name); }
  void choose(const std::string& combo, int index) { check(driver_.chooseItem(combo, index), "choose in " + combo); }
  void settle() { driver_.settle(); }
  int failedSteps() const { return failed_; }

 private:
  void check(bool done, const std::string& step) {
    if (!done) {
      std::cerr << w_.GetWindowClassName() << ": could not " << step << '\n';
      ++failed_;
    }
    driver_.settle();
  }
  InstallUIMainWnd& w_;
  skinkit::HeadlessDriver driver_;
  int failed_ = 0;
};

// The user's pick in the language list, or (for the languages the list hides) the switch the
// list would make.
void switchLanguage(InstallUIMainWnd& w, User& user, int index) {
  auto* combo = w.find<skinkit::Combo>("language_combox");
  const bool listed = combo && index < combo->itemCount() && combo->item(index)->isVisible();
  user.click("install_setting");
  if (listed) {
    user.choose("language_combox", index);
  } else {
    if (combo) combo->selectItem(index, false, false);
    w.session().languageIndex = index;
    w.ApplyLanguage();
    user.settle();
  }
  user.click("install_setting");
}

void shootMessageBoxes(InstallUIMainWnd& w, User& user, const Shot& shot) {
  for (int kind = tables::MSG_REPLACE; kind <= tables::kLastMessageKind; ++kind) {
    w.setMessageBoxHookForTesting([&shot, kind](window::MessageBoxWnd& box) {
      skinkit::HeadlessDriver(box).settle();
      shot(box, "message_" + std::to_string(kind));
      skinkit::HeadlessDriver(box).click("closebtn");
    });
    w.ShowMessageBox(kind);
    user.settle();
  }
  w.setMessageBoxHookForTesting(nullptr);
}

}  // namespace

void redirectUserFolders(const std::string& scratch) {
  const std::filesystem::path root(scratch);
  std::filesystem::create_directories(root / "tmp");
  setenv("TMPDIR", (root / "tmp").c_str(), 1);
  setenv("XDG_DESKTOP_DIR", (root / "desktop").c_str(), 1);
  setenv("WAYLOFT_REGISTRY_DIR", (root / "registry").c_str(), 1);
}

int reviewMainWindow(skinkit::Application& app, int languageIndex, const Shot& pictureOf) {
  // Pictured without the pointer's hover.
  const Shot shot = [&pictureOf](skinkit::Window& window, const std::string& name) {
    window.input().onMouseLeave();
    skinkit::HeadlessDriver(window).settle();
    pictureOf(window, name);
  };
  SilentEvents events;
  StandInWorkflow workflow;
  StayingExit exits;
  window::MainWindowServices services;
  services.events = &events;
  services.workflow = &workflow;
  services.processExit = &exits;
  // The display answers the folder picker; its answer is fixed when the window is made.
  app.setFolderPickerAnswerForTesting(std::string(kBrowsedFolder));
  InstallUIMainWnd w(app, services);
  if (!w.create(nullptr, "Wayloft")) return 1;
  w.show();
  User user(w);
  user.settle();
  switchLanguage(w, user, languageIndex);
  shot(w, "install");

  user.clickLink("license_link");
  shot(w, "licence");
  if (auto* scroll = w.find<skinkit::Container>("license_scroll")) {
    scroll->setScrollPos(scroll->scrollRange());
    shot(w, "licence_end");
    scroll->setScrollPos(0);
  }
  user.click("install_setting");
  user.click("browser_btn");
  shot(w, "settings");
  // The row of the disk-space texts is hidden in this skin; shown here to read its texts.
  setVisible(w, "space_row", true);
  shot(w, "settings_space");
  setVisible(w, "space_row", false);
  user.click("install_setting");

  shootMessageBoxes(w, user, shot);

  user.click("install_btn");
  w.showProgress(kReviewProgress);
  user.settle();
  shot(w, "running_1");
  for (std::size_t dot = 1; dot < w.animationOptions.size(); ++dot) {
    user.click("image_play_option" + std::to_string(dot + 1));
    shot(w, "running_" + std::to_string(dot + 1));
  }

  for (int needStart : {1, 0}) {
    w.session().NeedStart_flag = needStart;
    finishRun(w, w.session().NeedStart_flag);
    user.settle();
    shot(w, needStart == 1 ? "finished" : "shortcut_hint");
  }
  failRun(w);
  user.settle();
  shot(w, "failed");
  return user.failedSteps();
}

}  // namespace skinreview
