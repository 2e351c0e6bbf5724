/*
 * Fills a modal box from the table entry of its kind and turns each way of answering it into a
 * modal result. InitWindow looks up the controls and has fillTexts set texts and icon; later,
 * clicks and the system close command go through answer() or straight to closeBox(). The first
 * result stands, since closeBox ignores a box that is already closing. The skin may lack a
 * control, so each pointer is tested before use.
 */
#include "window/message_box_wnd.h"

#include "log/log.h"
#include "log/thread_check.h"
#include "tables/language_table.h"
#include "window/window_messages.h"

namespace window {
namespace {

constexpr int kResultYes = 1;
constexpr int kResultNo = 2;

bool endsProcess(int kind) { return kind == tables::MSG_FINISH || kind == tables::MSG_CANCEL; }
bool clearsAppData(int kind) { return kind == tables::MSG_INSTALL_TIMEOUT || kind == tables::MSG_VERIFY_FAILED; }

}  // namespace

MessageBoxWnd::MessageBoxWnd(skinkit::Application& app, int kind, int languageIndex, skinkit::Window* parent,
                             MessageBoxServices services)
    : WindowImplBase(app), kind_(kind), languageIndex_(languageIndex), parent_(parent), services_(services) {
  checkThreadRule(app.loop().isLoopThread(), "MessageBoxWnd");
}

void MessageBoxWnd::InitWindow() {
  closeButton_ = findControl("closebtn");
  minButton_ = findControl("minbtn");
  yesButton_ = findControl("btn_yes");
  noButton_ = findControl("btn_no");
  describe_ = findControl("msg_describe");
  question_ = findControl("msg_question");
  icon_ = findControl("iconimage");
  // The link box has a skin file of its own and takes nothing from the table, so a detail set on
  // it is not shown either.
  if (kind_ != tables::MSG_LINK) fillTexts();
  paintManager().setMirrored(tables::isRightToLeft(languageIndex_));
}

void MessageBoxWnd::fillTexts() {
  const tables::MessageBoxTexts& table = tables::messageBoxTexts(kind_);
  auto text = [&](const char* key) -> std::string {
    if (!key || !services_.texts) return {};
    return services_.texts->GetLanguageText("message_page", key, languageIndex_);
  };
  if (icon_ && table.icon) icon_->setBkImage(table.icon);
  if (noButton_ && !table.showNo) noButton_->setVisible(false);
  if (yesButton_) yesButton_->setText(text(table.yesKey));
  if (noButton_) noButton_->setText(text(table.noKey));
  if (describe_) describe_->setText(text(table.describeKey));
  if (question_) question_->setText(detail_.empty() ? text(table.questionKey) : detail_);
  if (closeButton_ && services_.texts) {
    std::string close = services_.texts->GetLanguageText("install_page", "install_closebtn", languageIndex_);
    // An empty tooltip text leaves the tooltip as it was, whereas the texts above are set even
    // when empty.
    if (!close.empty()) closeButton_->setToolTip(std::move(close));
  }
}

void MessageBoxWnd::OnClick(skinkit::Notification& msg) {
  if (!msg.sender) return;
  const std::string& name = msg.sender->name();
  if (name == "btn_yes") {
    answer(true);
  } else if (name == "btn_no") {
    // Posts no WM_CLEAR_APP_DATA; the close button does for the kinds that clear, as it goes
    // through answer().
    closeBox(kResultNo);
  } else if (name == "closebtn") {
    answer(false);
  }
}

void MessageBoxWnd::answer(bool yes) {
  // Yes to the finish or cancel question ends the process, so the event and the log line must come
  // before exitProcess, which does not return in the real program.
  if (yes && endsProcess(kind_)) {
    hide();
    if (parent_) parent_->hide();
    if (services_.events) services_.events->sendEvent("CrashRate", "Close", "", true);
    LOG(INFO) << " User confirmed to quit";
    if (services_.processExit) services_.processExit->exitProcess(0);
    // Only reached when the end is observed instead of made (tests).
    closeBox(kResultYes);
    return;
  }
  // For these kinds Yes clears the files just as closing the box does.
  if (clearsAppData(kind_) && parent_) parent_->postMessage(WM_CLEAR_APP_DATA);
  closeBox(yes ? kResultYes : kResultNo);
}

bool MessageBoxWnd::OnSysCommand(skinkit::SysCommand command) {
  // Alt+F4 closes the box as its close button does, so a failed run's files go either way.
  if (command == skinkit::SysCommand::Close) {
    answer(false);
    return true;
  }
  return WindowImplBase::OnSysCommand(command);
}

const char* messageBoxAnswerName(int result) {
  if (result == kResultYes) return "yes";
  if (result == kResultNo) return "no";
  return "closed";
}

void MessageBoxWnd::closeBox(int result) {
  if (!isClosing()) close(result);
}

}  // namespace window
