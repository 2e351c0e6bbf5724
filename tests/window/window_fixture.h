// The main window over the real skin on the headless backend, with recording fakes for the
// funnel events, the install workflow and the ends of the program, and the user's folders,
// registry and locale redirected into a temporary folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "skinkit/application.h"
#include "skinkit/headless_driver.h"
#include "support/scoped_environment.h"
#include "support/temp_dir.h"
#include "tables/build_numbers.h"
#include "wayloft_skin_zip.h"
#include "window/install_ui_main_wnd.h"

namespace window_test {

// Keeps each event as category/action/label, with /now added for a synchronous one, and reports 0
// to the sender. has() compares the whole text, so a test looking for a synchronous event must
// include /now.
struct RecordingEvents : EventSink {
  int sendEvent(const std::string& category, const std::string& action, const std::string& label,
                bool synchronous) override {
    events.push_back(category + "/" + action + "/" + label + (synchronous ? "/now" : ""));
    return 0;
  }
  bool has(const std::string& event) const { return std::find(events.begin(), events.end(), event) != events.end(); }
  std::vector<std::string> events;
};

// Notes a word for each request in the order received and does nothing else, so no installation or
// launch takes place and the window's state stays as the test left it.
struct RecordingWorkflow : window::InstallWorkflow {
  void startBackgroundQueries(window::InstallUIMainWnd&) override { calls.push_back("queries"); }
  void startSubProgramQuery(window::InstallUIMainWnd&) override { calls.push_back("subprograms"); }
  void StartInstallation(window::InstallUIMainWnd&) override { calls.push_back("start"); }
  void LaunchProduct(window::InstallUIMainWnd&) override { calls.push_back("launch"); }
  void RevealDownloadedFile(window::InstallUIMainWnd&) override { calls.push_back("reveal"); }
  void clearAppData(window::InstallUIMainWnd&) override { calls.push_back("clear"); }
  std::vector<std::string> calls;
};

// Unlike a real process exit, exitProcess returns here, so code after the call goes on running in
// a test.
struct RecordingExit : window::ProcessExit {
  void quitMessageLoop() override { quits++; }
  void exitProcess(int code) override { exits.push_back(code); }
  int quits = 0;
  std::vector<int> exits;
};

// Call open() first in a test: wnd and driver are null until then, and the helpers use them
// unchecked.
class WindowTest : public ::testing::Test {
 protected:
  // The variables are set once app exists but before open() builds the window. The desktop and
  // registry folders are merely named here; tmp is the one created.
  WindowTest() : app(skinkit::Backend::Headless) {
    env.set("TMPDIR", (temp / "tmp").string())
        .set("XDG_DESKTOP_DIR", (temp / "desktop").string())
        .set("WAYLOFT_REGISTRY_DIR", (temp / "registry").string())
        .set("LC_ALL", "en_US.UTF-8");
    std::filesystem::create_directories(temp / "tmp");
    app.addZipResource(tables::kSkinResourceId, wayloft_skin_zip());
  }

  // The services hold plain pointers to the fixture's fakes. A failed create() is recorded by
  // EXPECT_TRUE and the function carries on, because ASSERT_TRUE cannot be used in a function that
  // returns a value.
  window::InstallUIMainWnd& open() {
    window::MainWindowServices services;
    services.events = &events;
    services.workflow = &workflow;
    services.processExit = &exits;
    wnd = std::make_unique<window::InstallUIMainWnd>(app, services);
    EXPECT_TRUE(wnd->create(nullptr, "Wayloft"));
    wnd->show();
    driver = std::make_unique<skinkit::HeadlessDriver>(*wnd);
    driver->settle();
    return *wnd;
  }

  // As a pick in the language list does.
  void useLanguage(int index) {
    // ApplyLanguage takes no index, so the session must hold the new one before it is called.
    wnd->session().languageIndex = index;
    wnd->SelectLanguageInCombo(index);
    wnd->ApplyLanguage();
    driver->settle();
  }

  skinkit::Control* control(const char* name) { return wnd->findControl(name); }
  // A name the skin does not have counts as not shown.
  bool shown(const char* name) { return control(name) && control(name)->isShownInTree(); }

  // Members are destroyed from last to first: the driver goes before the window it drives, the
  // window before the fakes it points to, and the temporary folder last.
  testing_support::TempDir temp;
  testing_support::ScopedEnvironment env;
  skinkit::Application app;
  RecordingEvents events;
  RecordingWorkflow workflow;
  RecordingExit exits;
  std::unique_ptr<window::InstallUIMainWnd> wnd;
  std::unique_ptr<skinkit::HeadlessDriver> driver;
};

}  // namespace window_test
