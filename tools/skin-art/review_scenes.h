// The skin's windows put into each state the installer shows, with the texts of a language,
// the way the installer's windows fill them: the main window's pages (install, licence and
// settings panels, running, finished, shortcut hint, failed), the message boxes of every
// kind, and the launch-hint window. Used by the skin's tests, which check the skin without
// the installer's window code, and by wayloft-skin-review for the launch-hint window (the
// review draws the installer's own main window and boxes, window_review.h). Window thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "language_table.h"
#include "language_texts.h"
#include "skinkit/window_impl_base.h"
#include "tables/build_numbers.h"

namespace skinreview {

// Resource id of the zipped skin, as the installer's windows name it.
inline constexpr int kSkinResource = tables::kSkinResourceId;

// A window of the skin that does nothing on its own.
class SkinWindow : public skinkit::WindowImplBase {
 public:
  SkinWindow(skinkit::Application& app, std::string file) : WindowImplBase(app), file_(std::move(file)) {}
  std::string GetWindowClassName() const override { return "Skin_Review_Frame"; }
  std::string GetSkinFolder() const override { return "skin\\"; }
  std::string GetSkinFile() const override { return file_; }

 private:
  std::string file_;
};

enum class MainScene { Install, Licence, Settings, Running, Finished, ShortcutHint, Failed };

struct MainSceneInfo {
  MainScene scene;
  const char* name;
};
const std::vector<MainSceneInfo>& mainScenes();

// The message-box kinds and what fills them.
// The boxes with texts of their own, as the program's table gives them.
struct MessageKind {
  int kind;
  const char* describeKey;
  const char* questionKey;  // nullptr: no question
  const char* yesKey;
  const char* noKey;  // nullptr: the second button is hidden
  const char* icon;   // nullptr: the layout's own
};
const std::vector<MessageKind>& messageKinds();
// The kind that uses MessageBox_down.xml with its own texts.
inline constexpr int kLinkBoxKind = 5;

// Makes the main window (InstallMainWnd.xml) and shows `scene` in `language`.
std::unique_ptr<SkinWindow> makeMainWindow(skinkit::Application& app, MainScene scene, const Language& language,
                                           const LanguageTexts& texts);
// Makes a message box of `kind` (MessageBox.xml, or MessageBox_down.xml for the link box).
std::unique_ptr<SkinWindow> makeMessageBox(skinkit::Application& app, int kind, const LanguageTexts& texts);
// Makes the launch-hint window (transWnd.xml) with the product name and ring frame `frame`.
std::unique_ptr<SkinWindow> makeLaunchHint(skinkit::Application& app, const std::string& productName, int frame);

// The installer's language switch on the main window: the control of every key of
// install_page takes its text (the three format texts formatted), the licence and its height.
void applyLanguage(SkinWindow& window, const Language& language, const LanguageTexts& texts);

}  // namespace skinreview
