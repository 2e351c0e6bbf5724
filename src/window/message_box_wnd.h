// MessageBoxWnd: the installer's own modal message box, a skinned window over the main
// window. Its kind (EnumMsgType) fixes its texts (from the current language's file), icon
// and buttons; some answers act on the main window (WM_CLEAR_APP_DATA) or end the process.
// Made and run by the main window's ShowMessageBox on the window thread; deletes itself when
// its window is gone.
#pragma once

#include <string>

#include "skinkit/controls/label.h"
#include "skinkit/window_impl_base.h"
#include "telemetry/event_sink.h"
#include "window/language_texts.h"
#include "tables/message_kind.h"
#include "window/process_exit.h"

namespace window {

// The box's modal result as the log names it: "yes" (the first button), "no" (the second, the
// close button, Alt+F4) or "closed" (the box went away unanswered).
const char* messageBoxAnswerName(int result);

struct MessageBoxServices {
  const LanguageTexts* texts = nullptr;
  EventSink* events = nullptr;
  ProcessExit* processExit = nullptr;
};

class MessageBoxWnd : public skinkit::WindowImplBase {
 public:
  // `parent` receives WM_CLEAR_APP_DATA and is hidden when the process ends.
  MessageBoxWnd(skinkit::Application& app, int kind, int languageIndex, skinkit::Window* parent,
                MessageBoxServices services);

  std::string GetWindowClassName() const override { return "MESSAGEBOX_UI_Frame"; }
  std::string GetSkinFolder() const override { return "skin\\"; }
  std::string GetSkinFile() const override { return kind_ == tables::MSG_LINK ? "MessageBox_down.xml" : "MessageBox.xml"; }
  void InitWindow() override;
  void OnClick(skinkit::Notification& msg) override;
  // Escape does nothing; Enter is not consumed.
  bool ResponseDefaultKeyEvent(skinkit::Key key) override { return key == skinkit::Key::Escape; }
  bool OnSysCommand(skinkit::SysCommand command) override;
  void OnFinalMessage() override { delete this; }

  int kind() const { return kind_; }
  // A line shown in place of the kind's question (a folder and what is wrong with it); before
  // the box is created.
  void setDetail(std::string detail) { detail_ = std::move(detail); }

 private:
  void fillTexts();
  void answer(bool yes);
  void closeBox(int result);

  int kind_;
  int languageIndex_;
  skinkit::Window* parent_;
  MessageBoxServices services_;
  std::string detail_;
  skinkit::Control* closeButton_ = nullptr;
  skinkit::Control* minButton_ = nullptr;
  skinkit::Control* yesButton_ = nullptr;
  skinkit::Control* noButton_ = nullptr;
  skinkit::Control* describe_ = nullptr;
  skinkit::Control* question_ = nullptr;
  skinkit::Control* icon_ = nullptr;
};

}  // namespace window
