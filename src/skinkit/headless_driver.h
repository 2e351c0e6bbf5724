// Drives a window the way a user would, by control name: clicks, links, combo choices,
// typing, keys and system commands go through the window's input path, so the same
// notifications follow as from a display. Used by tests and the headless demo. Window
// thread.
#pragma once

#include <string>
#include <string_view>

#include "skinkit/window.h"

namespace skinkit {

class HeadlessDriver {
 public:
  explicit HeadlessDriver(Window& window) : window_(window) {}

  // Press and release at the centre of the named control; false when it is missing or not
  // shown (nothing is sent then).
  bool click(std::string_view name);
  bool clickAt(Point p);
  bool hover(std::string_view name);
  // Clicks the text of link `index` of the named text control.
  bool clickLink(std::string_view name, int index = 0);
  // Opens the named combo and picks item `index` (headless backend only).
  bool chooseItem(std::string_view comboName, int index);
  // Clicks the named edit, types `text` and ends editing (headless backend only).
  bool typeText(std::string_view editName, const std::string& text);
  void pressKey(Key key) { window_.input().onKey(key); }
  void sysCommand(SysCommand command) { window_.input().onSysCommand(command); }
  // Runs what is queued on the window thread (posted closures, due paints).
  void settle();

 private:
  Window& window_;
};

}  // namespace skinkit
