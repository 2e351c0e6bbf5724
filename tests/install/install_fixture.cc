/*
 * Runs a whole installation inside the test process against a local stage. The constructor starts
 * the stage and points the environment at a temporary folder, serveProduct publishes a setup file
 * with its document, open builds the workflow and window, and runInstall clicks and pumps the loop
 * until the run is over. Message boxes are recorded and answered by a hook, so a run needs nobody
 * at the screen. Call serveProduct and change services_ before open, which hands services_ to the
 * new workflow.
 */
#include "install_fixture.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "stage/catalog.h"
#include "tables/build_numbers.h"
#include "window/message_box_wnd.h"

namespace install_test {

std::string readBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

InstallTest::InstallTest() {
  std::string error;
  EXPECT_EQ(stage_.start(&error), stage::kStarted) << error;
  for (const auto& line : stage_.environment()) env_.set(line.name, line.value);
  env_.set("TMPDIR", (temp_ / "tmp").string())
      .set("HOME", (temp_ / "home").string())
      .set("XDG_DESKTOP_DIR", (temp_ / "desktop").string())
      .set("WAYLOFT_REGISTRY_DIR", (temp_ / "registry").string())
      .set("WAYLOFT_TRUST_ROOTS", WAYLOFT_DEMO_CA)
      .set("WAYLOFT_DEMO_SETUP_SECONDS", "1")
      .set("LC_ALL", "en_US.UTF-8");
  std::filesystem::create_directories(temp_ / "tmp");
  app_.addZipResource(tables::kSkinResourceId, wayloft_skin_zip());
}

// Ends the driver before the window it drives, and the window before the workflow it points to,
// while the box records its hook writes to still exist.
InstallTest::~InstallTest() {
  driver_.reset();
  wnd_.reset();
  workflow_.reset();
}

void InstallTest::serveProduct(const std::string& fileName, stage::NameValues extra, int build) {
  stage_.addFile(fileName, readBytes(WAYLOFT_DEMO_SETUP));
  stage::NameValues elements{{"Software_id", "12"},
                             {"Software_name", "Wayloft"},
                             {"Software_version", kVersion},
                             // Not the demo product's name: other suites may be running it.
                             {"Process_name", "Wayloft-install-test.exe"},
                             {"Download_url", "${https}/" + fileName},
                             {"Md5", "${md5:" + fileName + "}"},
                             {"Extra_download_url", "${https}/" + fileName}};
  // An extra element replaces the default of the same name, otherwise it is appended: "Md5"
  // overrides the value above, while "Filesize" adds a new entry. If extra repeats a name, the
  // last one wins.
  for (auto& element : extra) {
    auto same = std::find_if(elements.begin(), elements.end(), [&](auto& e) { return e.first == element.first; });
    if (same != elements.end()) {
      same->second = element.second;
    } else {
      elements.push_back(element);
    }
  }
  stage_.setDownloader(std::to_string(build), {stage::DownloaderAnswer::Kind::Document, 200, elements, "", ""});
}

window::InstallUIMainWnd& InstallTest::open() {
  // The old window holds a raw pointer to the old workflow, so both go before workflow_ is
  // replaced.
  driver_.reset();
  wnd_.reset();
  workflow_ = std::make_unique<install::RealInstallWorkflow>(eventSink_, services_);
  workflow_->setQueryStartDelayForTesting(std::chrono::milliseconds(0));
  window::MainWindowServices services;
  services.events = eventSink_;
  services.workflow = workflow_.get();
  wnd_ = std::make_unique<window::InstallUIMainWnd>(app_, services);
  EXPECT_TRUE(wnd_->create(nullptr, "Wayloft"));
  wnd_->show();
  wnd_->setMessageBoxHookForTesting([this](window::MessageBoxWnd& box) {
    boxes_.push_back(box.kind());
    const auto* describe = box.findControl("msg_describe");
    // An empty text is stored when the control is missing, which keeps boxes_, boxTexts_ and
    // boxDetails_ aligned by index.
    boxTexts_.push_back(describe != nullptr ? describe->text() : "");
    const auto* question = box.findControl("msg_question");
    boxDetails_.push_back(question != nullptr ? question->text() : "");
    if (whileBoxIsUp_) whileBoxIsUp_();
    skinkit::HeadlessDriver(box).click("btn_yes");
  });
  driver_ = std::make_unique<skinkit::HeadlessDriver>(*wnd_);
  driver_->settle();
  wnd_->findControl("install_file_path_edit")->setText((temp_ / "Programs").string());
  return *wnd_;
}

bool InstallTest::pumpUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
  // Shared with the delayed task, which may still fire after this function has returned early.
  auto timedOut = std::make_shared<std::atomic<bool>>(false);
  app_.loop().postDelayed(static_cast<unsigned>(std::chrono::milliseconds(limit).count()),
                          [timedOut] { *timedOut = true; });
  // The loop wakes for posted work only: a short tick lets it see events of other threads.
  const unsigned tick = app_.loop().addTimer(20, [] {});
  app_.loop().runUntil([&] { return done() || *timedOut; });
  app_.loop().removeTimer(tick);
  return !*timedOut;
}

bool InstallTest::runInstall(const char* button) {
  // Clears a MSG_FINISH left by an earlier run, which would otherwise satisfy half of the wait
  // below at once.
  wnd_->closeRequestKind = tables::MSG_CANCEL;
  if (!driver_->click(button)) return false;
  return pumpUntil([&] { return wnd_->closeRequestKind == tables::MSG_FINISH && workflow_->runEndedForTesting(); });
}

bool InstallTest::has(const std::string& category, const std::string& action, const std::string& label) const {
  const auto all = eventTexts();
  return std::find(all.begin(), all.end(), category + "/" + action + "/" + label) != all.end();
}

std::vector<std::string> InstallTest::eventTexts() const {
  std::vector<std::string> texts;
  for (const auto& event : events_.events()) texts.push_back(event.category + "/" + event.action + "/" + event.label);
  return texts;
}

std::filesystem::path InstallTest::downloadPath() const {
  return temp_ / "tmp" / ("wayloft-" + std::to_string(::getuid())) / "wayloft_wayloft_64" /
         (std::string("wayloft_wayloft_64_") + kVersion + ".exe");
}

}  // namespace install_test
