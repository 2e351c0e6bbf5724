// The main window's languages (detection, the combo's choice, applying one), its message boxes
// and its run paths.
#include <future>

#include "log/log.h"
#include "platform/file_system.h"
#include "platform/ui_language.h"
#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/rich_text.h"
#include "window/format_text.h"
#include "window/install_ui_main_wnd.h"
#include "tables/language_table.h"
#include "window/run_paths.h"
#include "window/window_messages.h"

namespace window {

namespace {
constexpr int kLicenceExtraHeight = 170;
constexpr double kBytesPerGb = 1024.0 * 1024.0 * 1024.0;
}  // namespace

// The order matters: SelectLanguageInCombo settles session_.languageIndex, and ApplyLanguage takes
// no argument but reads the index from there. The event reports the detected region even when the
// combo falls back to another language.
void InstallUIMainWnd::DetectLanguage() {
  const tables::DetectedLanguage detected = tables::languageForLangId(platform::userDefaultUiLanguage());
  sendEvent("DownloaderInfo00", "Country", detected.region);
  SelectLanguageInCombo(detected.index);
  ApplyLanguage();
  collapse();
}

// Walks the combo once, noting whether the wanted item and item 0 are visible and which visible
// item comes first. A wanted index outside the combo matches no item and falls back like a hidden
// one.
void InstallUIMainWnd::SelectLanguageInCombo(int wanted) {
  auto* combo = find<skinkit::Combo>("language_combox");
  int firstVisible = -1;
  bool zeroVisible = false;
  bool wantedVisible = false;
  for (int i = 0; combo && i < combo->itemCount(); ++i) {
    const bool visible = combo->item(i)->isVisible();
    if (visible && firstVisible < 0) firstVisible = i;
    if (i == 0) zeroVisible = visible;
    if (i == wanted) wantedVisible = visible;
  }
  // Preference is the wanted item, then item 0, then the first visible one. With wanted 5 and item
  // 0 both hidden and item 2 the first visible, the choice is 2. With no combo or nothing visible
  // it is 0.
  const int choice = wantedVisible ? wanted : zeroVisible ? 0 : firstVisible >= 0 ? firstVisible : 0;
  session_.languageIndex = choice;
  if (combo) combo->selectItem(choice, false, false);
}

// Works from session_.languageIndex alone, so that must be set first. Besides the controls it
// refreshes the format members, which showFreeSpace, prepareRunningPage and showProgress use
// later.
void InstallUIMainWnd::ApplyLanguage() {
  const int index = session_.languageIndex;
  const tables::LanguageInfo& language = tables::languageInfo(index);
  // Each language names a control that holds its licence text. If the skin lacks it, the licence
  // text, the event and the new height are skipped together, while the labels below still change.
  if (skinkit::Control* licence = findControl(language.licenceControl)) {
    if (auto* text = findControl("license_text")) text->setText(licence->text());
    sendEvent("DownloaderInfo00", "LanguageSetting", std::string("ChangeLanguageTo") + language.installName);
    if (auto* layout = findControl("license_text_layout")) {
      layout->setFixedHeight(tables::licenceHeight(index, session_.Site_id) + kLicenceExtraHeight);
    }
  }

  const LanguageTexts::Labels labels = languageTexts_->pageLabels("install_page", index);
  // Labels come in file order and are applied backwards, so when a key occurs twice the first one
  // in the file is written last and wins. An empty list leaves the previous formats in place.
  for (auto label = labels.rbegin(); label != labels.rend(); ++label) {
    const auto& [key, text] = *label;
    // The three patterns are kept as well as written to their controls, because the numbers are
    // filled in again whenever a value changes.
    if (key == "install_label") progressFormat = text;
    if (key == "space_need") spaceNeedFormat = text;
    if (key == "space_free") spaceFreeFormat = text;
    if (skinkit::Control* control = findControl(key)) control->setText(text);
  }

  nameWordlessControls(index);
  paintManager().setMirrored(tables::isRightToLeft(index));

  for (const char* name : {"license_link", "install_setting"}) {
    if (auto* control = findControl(name)) control->setVisible(false);
  }
  // The loop above has just put the bare patterns into the space labels, so both are filled again
  // here. The free space is the last measured value; the disk is not asked again.
  if (auto* free = findControl("space_free")) free->setText(formatWithNumber(spaceFreeFormat, freeSpaceGb));
  if (auto* need = findControl("space_need")) {
    need->setText(formatWithText(spaceNeedFormat, configureLabel("ProductSize")));
  }
  // Posted instead of done here, so the links hidden above return only after this method has
  // finished and the message loop runs again.
  postMessage(WM_SHOW_SETTING_LINKS);
}

// Pictures without words are read out by their tooltips: the caption's buttons as the
// language's Minimize and Close, the carousel's dots by their slide's title.
void InstallUIMainWnd::nameWordlessControls(int index) {
  // Control name first, label key second. They differ, so the loop in ApplyLanguage, which looks
  // up controls by label key, does not serve these buttons.
  const std::pair<const char*, const char*> buttons[] = {{"minbtn", "install_minbtn"}, {"closebtn", "install_closebtn"}};
  for (const auto& [name, key] : buttons) {
    std::string text = GetLanguageText("install_page", key, index);
    if (auto* control = findControl(name); control && !text.empty()) control->setToolTip(std::move(text));
  }
  for (int dot = 1; dot <= 3; ++dot) {
    std::string title = GetLanguageText("install_page", "anima_text_" + std::to_string(dot), index);
    // Only the part before the first "{n}" is the title: "Fast{n}Ready in minutes" gives "Fast".
    // Without "{n}", find returns npos and substr keeps the whole text. An empty title leaves the
    // old tooltip.
    title = title.substr(0, title.find("{n}"));
    if (auto* control = findControl("image_play_option" + std::to_string(dot)); control && !title.empty())
      control->setToolTip(std::move(title));
  }
}

void InstallUIMainWnd::showFreeSpace(const std::string& folder) {
  const auto bytes = platform::freeDiskSpace(folder);
  // An unknown size counts as 0. The division is done in double before narrowing to float:
  // 53687091200 bytes give 50.0. ApplyLanguage reuses the stored value.
  freeSpaceGb = static_cast<float>(static_cast<double>(bytes.value_or(0)) / kBytesPerGb);
  if (auto* free = findControl("space_free")) free->setText(formatWithNumber(spaceFreeFormat, freeSpaceGb));
  if (auto* need = findControl("space_need")) {
    need->setText(formatWithText(spaceNeedFormat, configureLabel("ProductSize")));
  }
}

// --- message boxes

void InstallUIMainWnd::ShowMessageBox(int kind, const std::string& detail) {
  // On the window thread the box must run directly: posting it and waiting would block the very
  // thread that has to run it.
  if (onWindowThread()) {
    showBoxHere(kind, detail);
    return;
  }
  // The install thread waits for the answer; a window that is gone answers at once.
  struct Answer {
    std::promise<void> done;
    // The promise is kept by the destructor, so the waiter is released when the last reference
    // goes, whether the posted task ran or was discarded unrun.
    ~Answer() { done.set_value(); }
  };
  auto answer = std::make_shared<Answer>();
  std::future<void> closed = answer->done.get_future();
  post([this, kind, detail, answer]() mutable {
    showBoxHere(kind, detail);
    answer.reset();
  });
  // The caller's own reference must go before the wait; otherwise the destructor could not run and
  // the wait would never end.
  answer.reset();
  closed.wait();
}

void InstallUIMainWnd::showBoxHere(int kind, const std::string& detail) {
  LOG_LAST_LINE << " ShowMsgBox: " << kind;
  // What the user was shown and answered, readable without the kinds' table.
  const char* name = tables::messageKindName(kind);
  const char* describeKey = tables::messageBoxTexts(kind).describeKey;
  const std::string shown =
      describeKey ? skinkit::parseMarkup(GetLanguageText("message_page", describeKey, session_.languageIndex)).plainText()
                  : std::string();
  LOG_LAST_LINE << " Message box " << name << " shown: " << (shown.empty() ? "(no text)" : shown)
            << (detail.empty() ? "" : " / " + detail);
  MessageBoxServices boxServices{languageTexts_.get(), services_.events, services_.processExit};
  auto* box = new MessageBoxWnd(application(), kind, session_.languageIndex, this, boxServices);
  box->setDetail(detail);
  // Until the window exists, nothing but this method can free the box, so a failed create deletes
  // it here. Afterwards OnFinalMessage does.
  if (!box->create(this, "MSGUIDemo", {0, 0, 452, 190})) {
    delete box;
    return;
  }
  if (isMinimized()) restore();
  box->centerWindow();
  if (boxHook_) {
    // The hook is posted so that it runs while showModal is waiting for an answer, and copied so
    // that the task does not depend on boxHook_ later.
    auto hook = boxHook_;
    box->post([hook, box] { hook(*box); });
  }
  // The box deletes itself with its window, so only the result and the name are used from here on.
  const int result = box->showModal();
  LOG_LAST_LINE << " Message box " << name << " answered: " << messageBoxAnswerName(result);
}

// --- run paths

std::string InstallUIMainWnd::GetDownloadStem() const {
  // The window:: prefix is needed: the member of the same name hides the free function.
  return window::GetDownloadStem(configureLabel("Extra_download_url"), configureLabel("Software_name"));
}

std::optional<std::string> InstallUIMainWnd::GetDownloadTempFolder() const {
  return window::GetDownloadTempFolder(configureLabel("Extra_download_url"), configureLabel("Software_name"));
}

std::optional<std::string> InstallUIMainWnd::GetInitialDownloadFolder() const {
  return window::GetInitialDownloadFolder(configureLabel("Extra_download_url"), configureLabel("Software_name"));
}

std::string InstallUIMainWnd::GetDownloadFileName() const {
  // Before a configuration is loaded the version is passed as an empty string.
  return window::GetDownloadFileName(configureLabel("Extra_download_url"),
                                     session_.configure ? session_.configure->Software_version : std::string());
}

std::optional<std::string> InstallUIMainWnd::GetInstallDir() const {
  return window::GetInstallDir(configureLabel("install_file_path_edit"), session_.productFolderName);
}

}  // namespace window
