/*
 * Puts skin windows into fixed states by looking up controls by name; a control that the layout
 * lacks is skipped without an error. makeMainWindow creates the window, fills it through
 * applyLanguage and only then applies the scene, because scenes overwrite some of the language's
 * texts. makeMessageBox takes its text keys from the list that messageKinds builds once. The
 * caller owns each returned window and has to show it.
 */
#include "review_scenes.h"

#include <cstdio>

#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/controls/label.h"
#include "skinkit/controls/progress.h"
#include "skinkit/text_style.h"
#include "tables/message_kind.h"

namespace skinreview {
namespace {

using namespace skinkit;

// The picture's width is also the client width, in both the collapsed and the expanded window.
constexpr int kPictureWidth = 650, kPictureHeight = 300;
constexpr int kCollapsedHeight = 360, kExpandedHeight = 560;
constexpr double kReviewProgress = 42;

// The format texts hold one printf conversion (checked by the language tests).
std::string format(const std::string& pattern, double value) {
  // A result longer than 511 bytes is cut and still terminated. This overload needs a
  // floating-point conversion in the pattern, the one below needs %s; an empty pattern gives an
  // empty text.
  char out[512];
  std::snprintf(out, sizeof out, pattern.c_str(), value);
  return out;
}

std::string format(const std::string& pattern, const std::string& value) {
  char out[512];
  std::snprintf(out, sizeof out, pattern.c_str(), value.c_str());
  return out;
}

void setText(Window& w, const char* name, const std::string& text) {
  if (Control* c = w.findControl(name)) c->setText(text);
}

void setVisible(Window& w, const char* name, bool visible) {
  if (Control* c = w.findControl(name)) c->setVisible(visible);
}

void selectPage(Window& w, const char* name, int index) {
  if (auto* tab = w.find<TabLayout>(name)) tab->selectItem(index);
}

// The carousel's first picture with its caption, registered as "FirstFrame" as the
// installer's animation does: the first "{n}" breaks the caption, 11 points, bold, grey.
void drawFirstFrame(Window& w, const Language& language, const LanguageTexts& texts) {
  PaintManager& pm = w.paintManager();
  const Bitmap* picture = pm.image("skin/anima/1.png");
  // Leaves before anything is changed, so image_play keeps the picture it had.
  if (!picture) return;
  Bitmap frame(kPictureWidth, kPictureHeight);
  frame.draw(*picture, {0, 0, kPictureWidth, kPictureHeight});
  std::string caption = texts.text("install_page", "anima_text_1");
  if (auto at = caption.find("{n}"); at != std::string::npos) caption.replace(at, 3, "\n");
  FontSpec font;
  font.family = language.captionFamily;
  // 11 points at 96 dots an inch are 11 * 96 / 72 = 14.67, rounded to 15 pixels.
  font.pixelSize = 15;
  font.bold = true;
  // The box runs from 30 to 620 across and from 40 to 140 down, 590 by 100 pixels, with the same
  // margin left and right.
  frame.drawText(caption, font, 0xFF4A4A4A, {30, 40, kPictureWidth - 30, 140}, kAlignCenter | kWordBreak);
  // The old entry goes first, so that drawing again for the same window registers the new frame
  // under a free name.
  pm.removeImage("FirstFrame");
  pm.addImage("FirstFrame", std::move(frame));
  if (Control* play = w.findControl("image_play")) play->setBkImage("FirstFrame");
}

// The common base of the finished, shortcut-hint and failed scenes. Call it before a scene's own
// changes: it writes the start_app text, which the failed scene then replaces with the retry text.
void showRunEnd(Window& w, const LanguageTexts& texts) {
  if (Control* background = w.findControl("backgroudlayout")) background->setBkImage("skin/backgroud_complete.png");
  selectPage(w, "page_layout", 1);
  setText(w, "start_app", texts.text("install_page", "start_app"));
}

}  // namespace

const std::vector<MainSceneInfo>& mainScenes() {
  static const std::vector<MainSceneInfo> scenes = {
      {MainScene::Install, "install"},   {MainScene::Licence, "licence"},       {MainScene::Settings, "settings"},
      {MainScene::Running, "running"},   {MainScene::Finished, "finished"},     {MainScene::ShortcutHint, "shortcut_hint"},
      {MainScene::Failed, "failed"},
  };
  return scenes;
}

const std::vector<MessageKind>& messageKinds() {
  // Built on the first call and kept until the program ends, so callers may hold the reference.
  static const std::vector<MessageKind> kinds = [] {
    std::vector<MessageKind> out;
    for (int kind = 0; kind <= tables::kLastMessageKind; ++kind) {
      const tables::MessageBoxTexts& t = tables::messageBoxTexts(kind);
      // Kinds without a description are left out, so a position in the list is not the kind's
      // number: if only kind 0 had none, entry 0 would be kind 1. Search by the kind field.
      if (!t.describeKey) continue;
      // The table's key for the second button counts only when showNo is set; otherwise the null
      // makes makeMessageBox hide btn_no.
      out.push_back({kind, t.describeKey, t.questionKey, t.yesKey, t.showNo ? t.noKey : nullptr, t.icon});
    }
    return out;
  }();
  return kinds;
}

void applyLanguage(SkinWindow& w, const Language& language, const LanguageTexts& texts) {
  // The licence text comes from a control of the skin named by the language, not from the language
  // texts. Without that control both the text and the height of the area stay as they were.
  if (Control* licence = w.findControl(language.licenceControl)) {
    setText(w, "license_text", licence->text());
    if (Control* area = w.findControl("license_text_layout")) area->setFixedHeight(language.licenceHeight + 170);
  }
  std::string progressFormat, spaceNeedFormat, spaceFreeFormat;
  const TextList& page = texts.page("install_page");
  // Runs backwards so that the first entry of a repeated key wins: with "a" = "1" followed by "a"
  // = "2", the control gets "2" and then "1". The three format texts follow the same rule.
  for (auto it = page.rbegin(); it != page.rend(); ++it) {
    if (it->first == "install_label") progressFormat = it->second;
    if (it->first == "space_need") spaceNeedFormat = it->second;
    if (it->first == "space_free") spaceFreeFormat = it->second;
    setText(w, it->first.c_str(), it->second);
  }
  // Read after the loop, so a ProductSize entry on the page would already be in the control. The
  // loop also put the raw format texts into their labels; the three calls below replace them.
  const Control* productSize = w.findControl("ProductSize");
  setText(w, "space_free", format(spaceFreeFormat, 0.0));
  setText(w, "space_need", format(spaceNeedFormat, productSize ? productSize->text() : std::string()));
  setText(w, "install_label", format(progressFormat, 0.0));
  if (auto* combo = w.find<Combo>("language_combox")) combo->selectItem(language.index, false, false);
}

std::unique_ptr<SkinWindow> makeMainWindow(Application& app, MainScene scene, const Language& language,
                                           const LanguageTexts& texts) {
  auto w = std::make_unique<SkinWindow>(app, "InstallMainWnd.xml");
  w->create(nullptr, "Wayloft");
  setVisible(*w, "text_fail_retry", false);
  setVisible(*w, "text_fail_advice", false);
  setVisible(*w, "img_warning", false);
  setText(*w, "install_file_path_edit", "/opt/Corvane");
  // Has to precede the switch: it sets install_label to progress 0 and fills every control named
  // on the page, which would undo the scene's texts.
  applyLanguage(*w, language, texts);
  w->resizeClient(kPictureWidth, kCollapsedHeight);
  switch (scene) {
    case MainScene::Install: break;
    case MainScene::Licence:
    case MainScene::Settings:
      // Both panels share one tab, page 0 for the licence and page 1 for the settings, and need
      // the window 200 units taller (560 against 360).
      selectPage(*w, "set_layout", scene == MainScene::Licence ? 0 : 1);
      w->resizeClient(kPictureWidth, kExpandedHeight);
      break;
    case MainScene::Running: {
      selectPage(*w, "main_tablayout", 1);
      const std::string progress = texts.text("install_page", "install_label");
      // Formats the pattern afresh, since the label now holds the finished text for 0. A pattern
      // of "%.0f%%" would give "42%".
      setText(*w, "install_label", format(progress, kReviewProgress));
      if (auto* bar = w->find<Progress>("install_progress")) bar->setValue(static_cast<int>(kReviewProgress));
      drawFirstFrame(*w, language, texts);
      break;
    }
    case MainScene::Finished: showRunEnd(*w, texts); break;
    case MainScene::ShortcutHint:
      showRunEnd(*w, texts);
      // Hidden after showRunEnd has filled it; the hint text takes its place in this scene.
      setVisible(*w, "start_app", false);
      setText(*w, "text_startshortcut", "{f 18}" + texts.text("message_page", "ClickShortcutToLaunchText") + "{/f}");
      setVisible(*w, "text_startshortcut", true);
      break;
    case MainScene::Failed:
      showRunEnd(*w, texts);
      setVisible(*w, "text_fail_retry", true);
      setVisible(*w, "text_fail_advice", true);
      setVisible(*w, "img_warning", true);
      setText(*w, "start_app", texts.text("install_page", "retry_btn"));
      setVisible(*w, "text_startshortcut", false);
      break;
  }
  return w;
}

std::unique_ptr<SkinWindow> makeMessageBox(Application& app, int kind, const LanguageTexts& texts) {
  auto w = std::make_unique<SkinWindow>(app, kind == kLinkBoxKind ? "MessageBox_down.xml" : "MessageBox.xml");
  w->create(nullptr, "MSGUIDemo");
  // A kind that is not in the list matches nothing, and the box keeps the texts of its layout.
  for (const MessageKind& k : messageKinds()) {
    if (k.kind != kind) continue;
    if (Control* icon = w->findControl("iconimage"); icon && k.icon) icon->setBkImage(k.icon);
    setText(*w, "msg_describe", texts.text("message_page", k.describeKey));
    // Without a question the text is cleared, so that nothing from the layout shows there.
    setText(*w, "msg_question", k.questionKey ? texts.text("message_page", k.questionKey) : std::string());
    setText(*w, "btn_yes", texts.text("message_page", k.yesKey));
    if (k.noKey) setText(*w, "btn_no", texts.text("message_page", k.noKey));
    else setVisible(*w, "btn_no", false);
  }
  return w;
}

std::unique_ptr<SkinWindow> makeLaunchHint(Application& app, const std::string& productName, int frame) {
  auto w = std::make_unique<SkinWindow>(app, "transWnd.xml");
  w->create(nullptr, productName);
  char ring[32];
  // The frame wraps after 20 and is padded to two digits: 24 % 21 = 3 gives "bg03.png", and 21
  // gives "bg00.png" again. Pass zero or more, since a negative remainder would put a minus sign
  // into the name.
  std::snprintf(ring, sizeof ring, "skin/gif/bg%.2d.png", frame % 21);
  if (Control* fore = w->findControl("foreImage")) fore->setBkImage(ring);
  setText(*w, "version", productName);
  return w;
}

}  // namespace skinreview
