// What a window needs from the display: a top-level surface to present its painted frame
// on, placement, showing, minimising, caption dragging, a native entry for typing, the
// drop-down of a combo, the folder picker and the plain message box. The GTK backend shows
// a real window; the headless one keeps the same state with no display. Window thread only.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "skinkit/bitmap.h"
#include "skinkit/contrast.h"
#include "skinkit/control.h"
#include "skinkit/geometry.h"

namespace skinkit {

enum class SysCommand { Close, Minimize, Restore, Maximize };

// Input from the display, in window coordinates, delivered on the window thread.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void onMouseMove(Point p) = 0;
  virtual void onMouseDown(Point p) = 0;
  virtual void onMouseUp(Point p) = 0;
  virtual void onMouseLeave() = 0;
  virtual void onWheel(Point p, int delta) = 0;
  virtual void onKey(Key key) = 0;
  virtual void onSysCommand(SysCommand command) = 0;
  // The display wants the window's frame drawn again (exposure).
  virtual void onExposed() = 0;

  // --- what assistive technology asks of the window (through the display's layer)
  virtual Control* accessibleRoot() = 0;
  // Does what a click, Enter or Space on the control does, from the window's loop.
  virtual void activateControl(Control* control) = 0;
  virtual void focusControl(Control* control) = 0;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // Makes the native window; `owner` is the backend of the owner window or nullptr.
  virtual void create(const std::string& title, Rect frame, WindowBackend* owner, bool layered) = 0;
  virtual void destroy() = 0;
  virtual void setTitle(const std::string& title) = 0;
  // The picture the desktop shows for the window (task bar, switcher).
  virtual void setIcon(const Bitmap& icon) = 0;
  // Cuts the window's corners round (the layout's "roundcorner"); kept across resizes.
  virtual void setRoundCorner(Size round) = 0;
  virtual void show(bool takeFocus) = 0;
  virtual void hide() = 0;
  virtual bool isVisible() const = 0;
  virtual void minimize() = 0;
  virtual void restore() = 0;
  virtual bool isMinimized() const = 0;
  // The next show with focus may come forward with this token of the start that asked for it
  // (startup notification on X, xdg-activation on Wayland); empty: none.
  virtual void useActivationToken(const std::string&) {}
  // Position and size on the screen.
  virtual void setFrame(Rect frame) = 0;
  virtual Rect frame() const = 0;
  // The screen area windows are centred in.
  virtual Rect workArea() const = 0;
  // While disabled (a modal child is open) input is not delivered.
  virtual void setInputEnabled(bool enabled) = 0;
  virtual void setModal(bool modal) = 0;
  // Device pixels to a unit of the window (2 on a high-density screen, 1.5 on a Windows
  // monitor at 144 DPI); the backing store is painted at that resolution. Frames, points and
  // areas crossing this interface are in units.
  virtual double scaleFactor() const = 0;
  // The window's backing store changed inside `dirty`; show it.
  virtual void present(const Bitmap& frame, Rect dirty) = 0;
  // A press at screen point p in the caption: let the user move the window.
  virtual void beginCaptionDrag(Point screenPoint) = 0;
  // Puts a native entry over an Edit; `commit` receives the text when editing ends.
  virtual void beginTextEntry(Rect area, const std::string& text, bool password, int maxChars,
                              std::function<void(std::string)> commit) = 0;
  virtual void endTextEntry() = 0;
  // Shows the drop-down of a combo below `anchor`: item texts, -1 for hidden items not
  // shown; `chosen` receives the item index.
  virtual void showDropDown(Rect anchor, const std::vector<std::optional<std::string>>& items,
                            int selected, std::function<void(int)> chosen) = 0;
  // The folder picker; nothing when the user cancels.
  virtual std::optional<std::string> pickFolder(const std::string& title, const std::string& initial) = 0;
  // The display's own message box over the window: `text`, no caption, an OK button.
  // Returns when it is answered.
  virtual void showPlainMessage(const std::string& text) = 0;
  // The colours of the user's high-contrast theme while one is on.
  virtual std::optional<ContrastColors> contrastColors() const { return std::nullopt; }
  // A control leaves the window (assistive technology forgets it).
  virtual void forgetControl(Control*) {}
};

}  // namespace skinkit
