/*
 * Runs the installer's main window: it reads the packed configuration labels into the session,
 * starts the background queries, answers clicks, links and the language list, and plays the
 * picture show. InitWindow fills session_ step by step, and the later handlers work from that
 * state. Installing, launching and revealing the file are left to the workflow, which is handed
 * this window with each call. Workflow, event sink and process exit may be absent, so they are
 * tested before use.
 */
#include "window/install_ui_main_wnd.h"

#include <cmath>
#include <cstdio>

#include "config/download_names.h"
#include "config/label_number.h"
#include "log/log.h"
#include "net/url_for_log.h"
#include "log/run_timestamp.h"
#include "platform/own_executable.h"
#include "platform/registry.h"
#include "platform/shell.h"
#include "platform/special_folders.h"
#include "settings/settings.h"
#include "skinkit/container.h"
#include "skinkit/controls/option.h"
#include "skinkit/controls/progress.h"
#include "system/file_version.h"
#include "system/operating_system.h"
#include "system/screen_resolution.h"
#include "system/ui_language_name.h"
#include "tables/build_numbers.h"
#include "tables/language_table.h"
#include "window/run_paths.h"
#include "window/window_messages.h"

namespace window {
namespace {

constexpr const char* kFirstRunKey = "SOFTWARE\\Corvane\\Downloader2.5.0";
constexpr const char* kFirstRunValue = "GA_PC";
const char* const kSubProgramFolders[] = {"Pellmont Kit", "Tansy Kit"};
// The program's icon (its icon resource), not the logo the install page shows.
constexpr const char* kAppIcon = "skin/icon/wayloft_256.png";

// The running program's file name, after its last separator.
std::string ownFileName() { return platform::ownExecutablePath().filename().string(); }

}  // namespace

// session_ is a reference to the workflow's session or, without a workflow, to the window's own,
// so ownSession_ has to be built before it. The tests read services_ because the parameter has
// already been moved from.
InstallUIMainWnd::InstallUIMainWnd(skinkit::Application& app, MainWindowServices services)
    : WindowImplBase(app),
      services_(std::move(services)),
      ownSession_(services_.workflow ? nullptr : std::make_unique<InstallSession>()),
      session_(services_.workflow ? services_.workflow->session() : *ownSession_) {
  mapNotify("itemselect", [this](skinkit::Notification& msg) { OnItemSelect(msg); });
  mapNotify("selectchanged", [this](skinkit::Notification& msg) { OnSelectChanged(msg); });
  mapNotify("headerclick", [](skinkit::Notification&) {});
}

// The body runs before the members are destroyed, so the workflow hears of the closing while the
// window's own members are still whole.
InstallUIMainWnd::~InstallUIMainWnd() {
  if (services_.workflow) services_.workflow->windowClosing(*this);
}

std::string InstallUIMainWnd::GetWindowClassName() const {
  return services_.className.empty() ? "CV_UI_Frame" : services_.className;
}

// Without an event sink the event is dropped, so callers need no test of their own.
void InstallUIMainWnd::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                                 bool synchronous) {
  if (services_.events) services_.events->sendEvent(category, action, label, synchronous);
}

// The order of steps matters. The labels supply the ids CConfigure is built from, the timestamp
// and the download folder go into the log file's name, and the sub-program names are in place
// before the workflow's queries start.
void InstallUIMainWnd::InitWindow() {
  initStart_ = std::chrono::steady_clock::now();
  session_.installStarted = false;
  session_.spTrackEnabled = true;
  session_.isRetry = false;
  languageTexts_ = std::make_shared<LanguageTexts>(paintManager().source());
  animationFrameCount = 0;
  // Pictures are numbered from 1 and counting stops at the first gap: with 1.png, 2.png and 4.png
  // the count is 2.
  while (paintManager().source() &&
         paintManager().source()->exists("skin/anima/" + std::to_string(animationFrameCount + 1) + ".png")) {
    ++animationFrameCount;
  }

  paintManager().setDefaultDisabledColor(0xFFFFFFFF);
  findControls();
  session_.setCurrentUrl({});

  readConfigureLabels();
  session_.configure = std::make_unique<CConfigure>(session_.Downloader_id, session_.Language_id, session_.Site_id);
  session_.runTimestamp = logging::formatRunTimestamp(std::chrono::system_clock::now());

  session_.defaultInstallPath = platform::programFilesFolder() + kSeparator + "Corvane";
  if (auto* edit = findControl("install_file_path_edit")) edit->setText(session_.defaultInstallPath);

  const std::string extraUrl = configureLabel("Extra_download_url");
  // From here on an empty string stands for a download folder that could not be had.
  session_.downloadFolder = GetInitialDownloadFolder().value_or("");
  if (!session_.downloadFolder.empty()) {
    logging::configure(session_.downloadFolder + kSeparator + logFileName(extraUrl, session_.runTimestamp));
  } else {
    // The log still goes where the user can read it (the README names the place).
    const std::string logFolder = platform::userLogFolder();
    if (!logFolder.empty()) logging::configure(logFolder + kSeparator + logFileName(extraUrl, session_.runTimestamp));
    // The call below is made for its explanation alone; the path it returns is dropped.
    std::string problem;
    (void)platform::privateTemporaryFolder(&problem);
    LOG(INFO) << " Download folder cannot be created" << (problem.empty() ? "" : ": " + problem);
  }

  // Emptied first because the session may belong to the workflow: names from earlier use must not
  // remain in a build without sub-programs.
  session_.subPrograms.setNames({});
  if (tables::isSubProgramBuild(session_.Downloader_id)) {
    session_.subPrograms.setNames({kSubProgramFolders[0], kSubProgramFolders[1]});
    if (services_.workflow) services_.workflow->startSubProgramQuery(*this);
  }
  if (services_.workflow) services_.workflow->startBackgroundQueries(*this);
  animationPeriodMs = 7000;

  logStartFacts();
  if (services_.setReportContext) {
    services_.setReportContext(session_.Site_id, configureLabel("Software_name"), extraUrl,
                               tables::isSubProgramBuild(session_.Downloader_id));
  }
  sendEvent("CrashRate", "Start");
  reportFirstRun();
  sendEvent("Download", "1.Launch");
  setIcon(kAppIcon);
  DetectLanguage();
  // Taken after the language is detected, so the reported time covers the whole set-up above.
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - initStart_);
  sendEvent("Other", "ClickToShowTime", std::to_string(elapsed.count()));
}

// Hides the three failure controls; onStartApp later takes all three being visible as the sign of
// a failed install. The dots are collected from image_play_option1 upwards until a number is
// missing, so position k - 1 in the vector belongs to picture k. OnSelectChanged and OnTimer
// depend on that.
void InstallUIMainWnd::findControls() {
  for (const char* hidden : {"text_fail_retry", "text_fail_advice", "img_warning"}) {
    if (auto* control = findControl(hidden)) control->setVisible(false);
  }
  animationOptions.clear();
  for (int k = 1;; ++k) {
    auto* option = find<skinkit::Option>("image_play_option" + std::to_string(k));
    if (!option) break;
    animationOptions.push_back(option);
  }
}

// The host is exchanged before anything else is read, so no URL label is used with the packed host
// when the user has set another. InitWindow passes the three ids read here to CConfigure.
void InstallUIMainWnd::readConfigureLabels() {
  useDownloadHostSetting();
  session_.Downloader_id = parseLabelInt(configureLabel("Downloader_id"));
  session_.Site_id = parseLabelInt(configureLabel("Site_id"));
  session_.Language_id = parseLabelInt(configureLabel("Language_id"));
  session_.Gif_duration = parseLabelInt(configureLabel("Gif_duration"));
  session_.NeedStart_flag = parseLabelInt(configureLabel("NeedStart_flag"));
  session_.admin_flag = parseLabelInt(configureLabel("admin_flag"));
  session_.productFolderName = configureLabel("Software_name");
}

// The packed configure.xml names the download host the program was built with; the setting
// of the same name, read now, wins (the fallback path must ask the host the user set).
void InstallUIMainWnd::useDownloadHostSetting() {
  const auto& setting = settings::info(settings::Setting::ProductDownloadHost);
  const std::string host = settings::value(settings::Setting::ProductDownloadHost);
  // A setting still at its default leaves the labels as they were packed.
  if (host == setting.builtInDefault) return;
  for (const char* name : {"Download_url", "Extra_download_url", "Cnet_download_url"}) {
    auto* label = findControl(name);
    if (label == nullptr) continue;
    // The label's own text is rewritten, so whoever reads the label later gets the new host
    // without knowing of the setting.
    label->setText(withDownloadHost(label->text(), setting.builtInDefault, host));
  }
}

void InstallUIMainWnd::logStartFacts() {
  LOG(INFO) << " Downloader version: " << FuntionImpl::fileVersionText(platform::ownExecutablePath().string())
            << ", 64Bit: " << (FuntionImpl::isWow64() ? "True" : "False");
  int width = 0;
  int height = 0;
  const double scale = FuntionImpl::screenResolution(width, height);
  LOG(INFO) << " Screen: " << width << "*" << height << ", " << scale;
  LOG(INFO) << " Request For Product Config -- " << "[Downloader Id]: " << session_.Downloader_id
            << " [Site Id]: " << session_.Site_id << " [Language Id]: " << session_.Language_id;
}

// Reports system, language and screen once per machine, as long as the marker can be stored. A
// missing and an empty marker both count as a first run, and the marker is written after the
// events have been handed over.
void InstallUIMainWnd::reportFirstRun() {
  const platform::RegistryKeyPath key{platform::RegistryRoot::LocalMachine, kFirstRunKey};
  if (!platform::readRegistryString(key, kFirstRunValue).value_or("").empty()) return;
  const std::string os = FuntionImpl::windowsName() + (FuntionImpl::isWow64() ? " 64bit" : " 32bit");
  sendEvent("PC", "SysOS", os);
  sendEvent("PC", "SysLanguage", FuntionImpl::uiLanguageName());
  int width = 0;
  int height = 0;
  FuntionImpl::screenResolution(width, height);
  sendEvent("PC", "SysScreenResolution", std::to_string(width) + "*" + std::to_string(height));
  // Unmarked, the next start reports the machine again.
  if (!platform::writeRegistryString(key, kFirstRunValue, "1")) LOG(INFO) << " First-run marker not written";
}

// The type is compared in lower case, so "Link" and "link" both match. The base class gets the
// message afterwards in either case, links included.
void InstallUIMainWnd::Notify(skinkit::Notification& msg) {
  std::string type = msg.type;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (type == "link" && msg.sender) {
    if (msg.sender->name() == "license_link") onLicenceLink();
    if (msg.sender->name() == "text_fail_advice") onFailAdviceLink();
  }
  WindowImplBase::Notify(msg);
}

// The licence text (item 0) and the settings (item 1) share one tab control. A click closes the
// panel if the licence is in front, switches to the licence if the panel was opened for it but
// shows the settings, and otherwise opens it. Each item has an open flag of its own, so the flag
// alone does not tell which one is showing.
void InstallUIMainWnd::onLicenceLink() {
  auto* panels = find<skinkit::TabLayout>("set_layout");
  if (!panels) return;
  if (licencePanelOpen && panels->currentIndex() == 0) {
    collapse();
    licencePanelOpen = false;
  } else if (licencePanelOpen) {
    panels->selectItem(0);
    expand();
  } else {
    panels->selectItem(0);
    expand();
    licencePanelOpen = true;
  }
}

// Opens a download address outside the program. The session's current URL comes first; if it is
// empty, the first direct URL that fits Downloader_type is taken: types 1 and 3 want one that is
// not a CDN address, type 2 wants a CDN address. With no match nothing is opened, though the click
// has been reported.
void InstallUIMainWnd::onFailAdviceLink() {
  sendEvent("Download", "8-2.ClickInstallLink", firstOrRetry());
  std::string url = session_.currentUrl();
  if (url.empty() && session_.configure) {
    const int type = session_.configure->Downloader_type;
    for (const std::string& candidate : session_.configure->directUrlList) {
      const bool cdn = isCdnUrl(candidate);
      if (((type == 1 || type == 3) && !cdn) || (type == 2 && cdn)) {
        url = candidate;
        break;
      }
    }
  }
  if (url.empty()) return;
  const std::string fileName = ownFileName();
  // The program's file name is added only while tracking is on and the name holds an underscore:
  // "setup_12.exe" adds "?package=setup_12.exe".
  if (session_.spTrackEnabled && fileName.find('_') != std::string::npos) url += "?package=" + fileName;
  LOG(INFO) << " Open Advice Url: " << net::urlForLog(url);
  if (!platform::shellOpen(url)) LOG(INFO) << " The desktop did not open " << net::urlForLog(url);
}

// Clicks are told apart by the control's name in the skin, so renaming a control there disconnects
// its button; a name not listed does nothing.
void InstallUIMainWnd::OnClick(skinkit::Notification& msg) {
  if (!msg.sender) return;
  const std::string& name = msg.sender->name();
  if (name == "closebtn") {
    onCloseRequest();
  } else if (name == "minbtn") {
    sendEvent("DownloaderInfo", "ClickHide");
    minimize();
  } else if (name == "install_minbtn") {
    minimize();
  } else if (name == "install_btn") {
    onInstallClick();
  } else if (name == "browser_btn") {
    sendEvent("DownloaderInfo", "ClickBrowse");
    onBrowse();
  } else if (name == "license_checkbox") {
    auto* box = dynamic_cast<skinkit::Option*>(msg.sender);
    auto* install = findControl("install_btn");
    // The click comes before the box changes.
    if (box && box->isSelected()) {
      // Still selected means that this click clears the box, so installing is blocked until the
      // box is ticked again.
      sendEvent("DownloaderInfo00", "DisagreeTermsService");
      if (install) install->setEnabled(false);
    } else {
      sendEvent("DownloaderInfo", "AgreeProxy");
      if (install) install->setEnabled(true);
    }
  } else if (name == "start_app") {
    onStartApp();
  } else if (name == "install_setting") {
    onInstallSetting();
  }
}

// The counterpart of onLicenceLink for item 1: a click closes the panel if the settings are in
// front and otherwise brings them there. The event is sent when they come to the front, not when
// they close.
void InstallUIMainWnd::onInstallSetting() {
  auto* panels = find<skinkit::TabLayout>("set_layout");
  if (!panels) return;
  if (!settingsPanelOpen) {
    sendEvent("DownloaderInfo00", "DownloadSetting");
    panels->selectItem(1);
    expand();
    settingsPanelOpen = true;
  } else if (panels->currentIndex() == 1) {
    collapse();
    settingsPanelOpen = false;
  } else {
    sendEvent("DownloaderInfo00", "DownloadSetting");
    expand();
    panels->selectItem(1);
  }
}

// Reports the choices made on the page first and starts the workflow last, so these events are
// handed over before the install begins.
void InstallUIMainWnd::onInstallClick() {
  LOG(INFO) << " Click install button";
  sendEvent("DownloaderInfo00", "ClickInstall001");
  sendEvent("Download", "2.DownStart");
  auto* improvement = find<skinkit::Option>("agree_improvement_checkbox");
  // A skin without this checkbox is reported as "Disabled".
  sendEvent("Other", "ImprovementPlan", improvement && improvement->isSelected() ? "Enable" : "Disabled");
  sendEvent("Other", "SetLanguage", tables::languageInfo(session_.languageIndex).installName);
  // The path counts as chosen only if the field no longer holds the default that InitWindow put
  // there.
  if (configureLabel("install_file_path_edit") != session_.defaultInstallPath) sendEvent("Other", "SetPath");
  if (services_.workflow) services_.workflow->StartInstallation(*this);
}

// One button with three duties: after a failure it starts the install again, after a success it
// launches the product in installer mode or else reveals the downloaded file. The failure is
// recognised by the controls on screen, not by a flag, so hiding one of the three changes what the
// button does.
void InstallUIMainWnd::onStartApp() {
  auto shown = [this](const char* name) {
    skinkit::Control* control = findControl(name);
    return control && control->isVisible();
  };
  if (shown("text_fail_retry") && shown("text_fail_advice") && shown("img_warning")) {
    LOG(INFO) << " User click try again button to retry";
    sendEvent("Download", "8-1.ClickTryAgain", firstOrRetry());
    session_.isRetry = true;
    // Set back to zero, or the bar would start from where the failed attempt stopped.
    if (auto* progress = find<skinkit::Progress>("install_progress")) progress->setValue(0);
    if (services_.workflow) {
      services_.workflow->startSubProgramQuery(*this);
      services_.workflow->StartInstallation(*this);
    }
    return;
  }
  if (!services_.workflow) return;
  // Without a configuration the button falls to the branch that reveals the file.
  if (session_.configure && isInstallerMode(session_.configure->Extra_download_url)) {
    services_.workflow->LaunchProduct(*this);
  } else {
    services_.workflow->RevealDownloadedFile(*this);
  }
}

// Free space is shown for the folder as it was picked, while the field receives the path that
// withMakerFolder makes of it. A cancelled dialog or an empty choice changes nothing and sends no
// event.
void InstallUIMainWnd::onBrowse() {
  std::optional<std::string> chosen = pickFolder(GetLanguageText("install_page", "install_path_text", session_.languageIndex));
  if (!chosen || chosen->empty()) return;
  showFreeSpace(*chosen);
  const std::string path = withMakerFolder(*chosen);
  sendEvent("DownloaderInfo00", "DownloadPath");
  if (auto* edit = findControl("install_file_path_edit")) edit->setText(path);
}

// closeRequestKind holds the stage the window is in. At MSG_FINISH the window hides and the
// message loop ends without a question; at any other stage the kind is passed to ShowMessageBox,
// and this method itself does not close the window.
void InstallUIMainWnd::onCloseRequest() {
  if (closeRequestKind == tables::MSG_FINISH) {
    hide();
    // Sent synchronously because the message loop is about to end, and an event still waiting
    // could be lost with it.
    sendEvent("CrashRate", "Close", "", true);
    sendEvent("DownloaderInfo", "CloseInstallCompleteWindow");
    if (services_.processExit) services_.processExit->quitMessageLoop();
    return;
  }
  sendEvent("DownloaderInfo", "CloseDownloadWindow");
  ShowMessageBox(closeRequestKind);
}

// A close from the system ends the loop at once at any stage, without the message box of the close
// button. Returning true without calling the base class marks the command as handled.
bool InstallUIMainWnd::OnSysCommand(skinkit::SysCommand command) {
  if (command != skinkit::SysCommand::Close) return WindowImplBase::OnSysCommand(command);
  sendEvent("CrashRate", "Close", "", true);
  if (services_.processExit) services_.processExit->quitMessageLoop();
  return true;
}

std::intptr_t InstallUIMainWnd::HandleCustomMessage(std::uint32_t message, std::uintptr_t, std::intptr_t,
                                                    bool& handled) {
  // Assumed handled from the start; only the default branch takes it back, so a new case needs no
  // line for it but must end in a break.
  handled = true;
  switch (message) {
    case WM_SHOW_SETTING_LINKS:
      for (const char* name : {"install_setting", "license_link"}) {
        if (auto* control = findControl(name)) control->setVisible(true);
      }
      break;
    case WM_INSTALL_ENDED:
      show(true);
      // Collapsed before centring, so that the window is centred at its final size.
      collapse();
      centerWindow();
      break;
    case WM_CLEAR_APP_DATA:
      if (services_.workflow) services_.workflow->clearAppData(*this);
      break;
    default:
      handled = false;
  }
  return 0;
}

// The position in the list is used as the language index without translation, so the list must
// keep the order of the language table. A negative index, meaning no choice, is ignored.
void InstallUIMainWnd::OnItemSelect(skinkit::Notification& msg) {
  if (!msg.sender || msg.sender->name() != "language_combox" || msg.index < 0) return;
  session_.languageIndex = msg.index;
  ApplyLanguage();
}

// Turns a newly selected dot into a change of picture, whether the user or OnTimer selected it.
// The dot that loses its selection is filtered out by the isSelected test, or one change would be
// handled twice. The timer is set again with each change.
void InstallUIMainWnd::OnSelectChanged(skinkit::Notification& msg) {
  auto* option = dynamic_cast<skinkit::Option*>(msg.sender);
  if (!option || !option->isSelected()) return;
  for (std::size_t k = 0; k < animationOptions.size(); ++k) {
    if (animationOptions[k] != option) continue;
    const int picture = static_cast<int>(k) + 1;
    setTimer(kAnimationTimer, static_cast<unsigned>(animationPeriodMs));
    if (animator_) {
      // The slide only paints the screen; the picture it ends on becomes what the control
      // shows, or the next repaint (a progress update) would bring back the first picture.
      const std::string shown = animator_->playTransition(animationIndex, picture, 50);
      skinkit::Control* play = findControl("image_play");
      if (play && !shown.empty()) play->setBkImage(shown);
    }
    animationIndex = picture;
    return;
  }
}

// animationIndex counts from 1, so used as a vector position it already names the following dot.
// With four dots, index 2 selects position 2, which is picture 3, and index 4 is past the end and
// goes back to the front. Only the dot is selected here; OnSelectChanged does the change itself.
void InstallUIMainWnd::OnTimer(unsigned id) {
  if (id != kAnimationTimer || animationOptions.empty()) return;
  const auto next = static_cast<std::size_t>(animationIndex);
  skinkit::Option* dot = next < animationOptions.size() ? animationOptions[next] : animationOptions.front();
  dot->setSelected(true);
}

// Builds a new animator from the current language and product and begins again at picture 1.
// Without a configuration the software id is 0, and without the picture control nothing starts.
void InstallUIMainWnd::startAnimation() {
  skinkit::Control* picture = findControl("image_play");
  if (!picture) return;
  SlideSettings settings;
  settings.frameCount = animationFrameCount;
  settings.languageIndex = session_.languageIndex;
  settings.softwareId = session_.configure ? session_.configure->Software_id : 0;
  settings.dots.assign(animationOptions.begin(), animationOptions.end());
  for (const char* name : {"minbtn", "closebtn"}) {
    skinkit::Control* button = findControl(name);
    // The slide paints directly over the picture's area, so a button lying within it has to be
    // handed over along with the dots.
    if (button && !button->pos().intersect(picture->pos()).empty()) settings.dots.push_back(button);
  }
  animator_ = std::make_unique<SlideAnimator>(picture->pos(), *this, 1, std::move(settings));
  animationIndex = 1;
  if (!animationOptions.empty()) animationOptions.front()->setSelected(true, false);
  picture->setBkImage("FirstFrame");
  // With fewer than two pictures there is nothing to change to, so no timer is set.
  if (animationFrameCount > 1) setTimer(kAnimationTimer, static_cast<unsigned>(animationPeriodMs));
}

// Lets callers on any thread reach the controls. On the window thread the task runs before this
// returns; from another thread it may run later, so it must own what it uses or be sure that it
// still exists.
void InstallUIMainWnd::runOnWindowThread(std::function<void()> task) {
  if (onWindowThread()) {
    task();
  } else {
    post(std::move(task));
  }
}

}  // namespace window
