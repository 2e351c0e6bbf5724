// A notification from a control to its window: "click", "selectchanged", "itemselect",
// "link", "tabselect", "textchanged", "setfocus", "killfocus", "windowinit".
// Delivered synchronously on the window thread.
#pragma once

#include <string>

namespace skinkit {

class Control;

namespace notify {
inline constexpr const char* kClick = "click";
inline constexpr const char* kSelectChanged = "selectchanged";
inline constexpr const char* kItemSelect = "itemselect";
inline constexpr const char* kLink = "link";
inline constexpr const char* kTabSelect = "tabselect";
inline constexpr const char* kTextChanged = "textchanged";
inline constexpr const char* kSetFocus = "setfocus";
inline constexpr const char* kKillFocus = "killfocus";
inline constexpr const char* kWindowInit = "windowinit";
}  // namespace notify

struct Notification {
  std::string type;
  Control* sender = nullptr;
  int index = -1;    // "itemselect": the new item; "tabselect": the new page; "link": the link
  int oldIndex = -1; // "itemselect", "tabselect": the previous one
  std::string link;  // "link": the url of the {a} tag
};

// Receives the notifications of a paint manager's controls.
class NotifySink {
 public:
  virtual ~NotifySink() = default;
  virtual void notify(Notification& msg) = 0;
};

}  // namespace skinkit
