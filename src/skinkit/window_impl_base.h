// The base of the program's skinned windows: the operations a window class overrides
// (class name, skin folder and file, resource type and id, InitWindow, Notify with its
// notification map, OnClick, the default-key response for Escape and Enter, system
// commands, custom messages, timers, the final message). Window thread, except the
// thread-safe operations of Window.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "skinkit/window.h"

namespace skinkit {

class WindowImplBase : public Window {
 public:
  explicit WindowImplBase(Application& app);

  virtual std::string GetWindowClassName() const = 0;
  // The skin folder, used as the root of a File resource; ignored for the archive.
  virtual std::string GetSkinFolder() const { return {}; }
  virtual std::string GetSkinFile() const = 0;
  virtual ResourceType GetResourceType() const { return ResourceType::ZipResource; }
  virtual int GetResourceID() const { return 138; }

  virtual void InitWindow() {}
  // Dispatches by the notification map; "click" goes to OnClick unless mapped otherwise.
  virtual void Notify(Notification& msg);
  virtual void OnClick(Notification&) {}
  // Escape closes the window and is consumed; Enter is not consumed. True: consumed.
  virtual bool ResponseDefaultKeyEvent(Key key);
  // Close closes, Minimize and Restore do so; true when handled.
  virtual bool OnSysCommand(SysCommand command);
  virtual std::intptr_t HandleCustomMessage(std::uint32_t message, std::uintptr_t wParam,
                                            std::intptr_t lParam, bool& handled);
  virtual void OnTimer(unsigned) {}
  virtual void OnFinalMessage() {}

 protected:
  // The notification map: notifications of `type` go to `handler`.
  void mapNotify(const std::string& type, std::function<void(Notification&)> handler);

 private:
  std::unique_ptr<Control> loadLayout(WindowInfo& info) override;
  void onCreated() override;
  void onNotify(Notification& msg) override;
  bool onKeyDown(Key key) override;
  void onSysCommand(SysCommand command) override;
  std::intptr_t onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                          bool& handled) override;
  void onTimer(unsigned id) override { OnTimer(id); }
  void onFinalMessage() override { OnFinalMessage(); }

  std::map<std::string, std::function<void(Notification&)>> notifyMap_;
};

}  // namespace skinkit
