// Windows over the sample skin (tests/skinkit/sample_skin, zipped and linked in as resource
// 138) that record what reaches them, shared by the suites.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sample_skin_zip.h"
#include "skinkit/application.h"
#include "skinkit/headless_driver.h"
#include "skinkit/window_impl_base.h"

namespace skinkit_test {

inline constexpr int kSkinResource = 138;

class RecordingWindow : public skinkit::WindowImplBase {
 public:
  RecordingWindow(skinkit::Application& app, std::string file) : WindowImplBase(app), file_(std::move(file)) {}

  std::string GetWindowClassName() const override { return "Sample_UI_Frame"; }
  std::string GetSkinFolder() const override { return "skin\\"; }
  std::string GetSkinFile() const override { return file_; }

  void Notify(skinkit::Notification& msg) override {
    // "type:sender" keeps the order checkable in one list.
    events.push_back(msg.type + ":" + (msg.sender ? msg.sender->name() : std::string()));
    if (msg.type == "link") links.push_back(msg.link);
    WindowImplBase::Notify(msg);
  }
  void OnClick(skinkit::Notification& msg) override { clicks.push_back(msg.sender->name()); }
  std::intptr_t HandleCustomMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                    bool& handled) override {
    messages.emplace_back(message, wParam, lParam);
    handled = true;
    return static_cast<std::intptr_t>(wParam) * 2;
  }
  void OnTimer(unsigned id) override { timerTicks.push_back(id); }
  void OnFinalMessage() override { finalMessages++; }

  std::vector<std::string> events;
  std::vector<std::string> clicks;
  std::vector<std::string> links;
  std::vector<std::tuple<std::uint32_t, std::uintptr_t, std::intptr_t>> messages;
  std::vector<unsigned> timerTicks;
  int finalMessages = 0;

 private:
  std::string file_;
};

// The yes/no box: Yes ends the modal run with 1, No with 2.
class BoxWindow : public skinkit::WindowImplBase {
 public:
  explicit BoxWindow(skinkit::Application& app, std::string autoClick = {})
      : WindowImplBase(app), autoClick_(std::move(autoClick)) {}
  std::string GetWindowClassName() const override { return "Box_UI_Frame"; }
  std::string GetSkinFile() const override { return "Box.xml"; }
  void InitWindow() override {
    // A user who answers as soon as the box is up.
    if (!autoClick_.empty()) post([this] { skinkit::HeadlessDriver(*this).click(autoClick_); });
  }
  void OnClick(skinkit::Notification& msg) override {
    if (msg.sender->name() == "btn_yes") close(1);
    if (msg.sender->name() == "btn_no") close(2);
  }

 private:
  std::string autoClick_;
};

inline void addSampleSkin(skinkit::Application& app) { app.addZipResource(kSkinResource, sample_skin_zip()); }

}  // namespace skinkit_test
