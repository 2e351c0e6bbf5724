// A Win32 window's controls for assistive technology: WM_GETOBJECT is answered with the
// IAccessible of the client area, whose tree holds an object per exposed control
// (skinkit/accessible.h says which). Shortly after a paint sync() brings the objects up to date
// and announces with NotifyWinEvent what changed: focus, names, states, values, children; an
// owned window (a message box) announces itself as a dialog when it first shows.
// Window thread only.
#pragma once

#include <windows.h>

#include <map>
#include <optional>
#include <unordered_map>
#include <vector>

#include "skinkit/win32/accessible_object_win.h"

namespace skinkit {

class WindowBackend;
class WindowEvents;

class AccessibleWindow {
 public:
  AccessibleWindow(HWND window, WindowEvents& host, const WindowBackend& backend, bool dialog);
  ~AccessibleWindow();
  AccessibleWindow(const AccessibleWindow&) = delete;
  AccessibleWindow& operator=(const AccessibleWindow&) = delete;

  // The answer to WM_GETOBJECT; nothing for objects the system's default serves.
  std::optional<LRESULT> answerGetObject(WPARAM wParam, LPARAM lParam);
  // The window was painted: brings the objects up to date soon (at most every 100 ms: an
  // animation paints many frames, a reader needs the last).
  void painted();
  void sync();
  // A control leaves the window: its object is retired and disconnected from its clients.
  void forget(Control* control);

  // --- for the objects
  HWND window() const { return window_; }
  WindowEvents& host() const { return host_; }
  bool isDialog() const { return dialog_; }
  AccessibleObject* clientArea() const { return clientArea_.get(); }
  AccessibleObject* objectFor(Control* control);
  AccessibleObject* objectById(LONG uniqueId) const;
  // The objects right under `parent` (nullptr: the client area), in the layout's order.
  std::vector<AccessibleObject*> childrenOf(Control* parent);
  // The object an exposed control sits in: the nearest exposed ancestor, else the client area.
  AccessibleObject* parentOf(Control* control);
  // A rectangle of the window (its units) in screen pixels.
  RECT onScreen(const Rect& area) const;

 private:
  std::vector<Control*> topControls() const;
  void syncChildren(AccessibleObject& owner, const std::vector<Control*>& wanted, bool quiet);
  void syncObject(AccessibleObject& object, bool quiet);
  void announce(DWORD event, const AccessibleObject& object) const;
  static void CALLBACK syncDue(HWND window, UINT, UINT_PTR self, DWORD);

  HWND window_;
  WindowEvents& host_;
  const WindowBackend& backend_;
  const bool dialog_;
  const bool comJoined_;
  bool synced_ = false;
  bool dialogAnnounced_ = false;
  bool syncPending_ = false;
  LONG lastId_ = 0;
  AccessibleObjectRef clientArea_;
  std::unordered_map<Control*, AccessibleObjectRef> objects_;
  std::map<LONG, AccessibleObject*> byId_;
};

}  // namespace skinkit
