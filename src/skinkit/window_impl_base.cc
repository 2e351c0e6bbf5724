/*
 * Passes the hooks that Window calls on to operations a derived class can override, and supplies
 * their default answers. loadLayout asks the derived class where its skin lies; notifications go
 * through notifyMap_ first, with OnClick as the fallback for unmapped clicks.
 */
#include "skinkit/window_impl_base.h"

namespace skinkit {

WindowImplBase::WindowImplBase(Application& app) : Window(app) {}

std::unique_ptr<Control> WindowImplBase::loadLayout(WindowInfo& info) {
  paintManager().setSource(application().resource(GetResourceType(), GetResourceID(), GetSkinFolder()));
  return LayoutBuilder(paintManager()).build(GetSkinFile(), &info);
}

void WindowImplBase::onCreated() { InitWindow(); }

void WindowImplBase::mapNotify(const std::string& type, std::function<void(Notification&)> handler) {
  // A second handler for the same type replaces the first.
  notifyMap_[type] = std::move(handler);
}

void WindowImplBase::onNotify(Notification& msg) { Notify(msg); }

void WindowImplBase::Notify(Notification& msg) {
  if (auto it = notifyMap_.find(msg.type); it != notifyMap_.end()) {
    it->second(msg);
  } else if (msg.type == notify::kClick) {
    OnClick(msg);
  }
}

bool WindowImplBase::ResponseDefaultKeyEvent(Key key) {
  if (key != Key::Escape) return false;
  close(0);
  return true;
}

bool WindowImplBase::onKeyDown(Key key) {
  // Enter passes this filter too, so an override of ResponseDefaultKeyEvent can act on it; other
  // keys stop here.
  return (key == Key::Escape || key == Key::Return) && ResponseDefaultKeyEvent(key);
}

bool WindowImplBase::OnSysCommand(SysCommand command) {
  // The call must stay qualified: an unqualified one would dispatch to the override below and
  // recurse without end.
  Window::onSysCommand(command);
  return true;
}

void WindowImplBase::onSysCommand(SysCommand command) { OnSysCommand(command); }

std::intptr_t WindowImplBase::HandleCustomMessage(std::uint32_t, std::uintptr_t, std::intptr_t, bool& handled) {
  handled = false;
  return 0;
}

std::intptr_t WindowImplBase::onMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam,
                                        bool& handled) {
  return HandleCustomMessage(message, wParam, lParam, handled);
}

}  // namespace skinkit
