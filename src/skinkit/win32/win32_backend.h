// A skinned window on Win32: an undecorated popup with a task bar button, per-pixel alpha
// through UpdateLayeredWindow when the layout asks for a layered window, rounded corners as a
// window region, caption dragging by the system's own move loop, the real edit control for
// text boxes, a popup menu for combos, the folder picker (IFileDialog) and MessageBox; its
// controls for assistive technology through WM_GETOBJECT (accessible_win.h). Drawn at its
// monitor's DPI (per-monitor aware): the window's units are 96-DPI pixels, converted here at
// the edge to and from the device pixels Windows speaks in.
// Window thread only.
#pragma once

#include <windows.h>

#include <memory>

#include "skinkit/backend/window_backend.h"
#include "skinkit/win32/accessible_win.h"
#include "skinkit/win32/display_scale_win.h"

namespace skinkit {

class Win32Backend final : public WindowBackend {
 public:
  explicit Win32Backend(WindowEvents& events) : events_(events) {}
  ~Win32Backend() override;

  void create(const std::string& title, Rect frame, WindowBackend* owner, bool layered) override;
  void destroy() override;
  void setTitle(const std::string& title) override;
  void setIcon(const Bitmap& icon) override;
  void setRoundCorner(Size round) override;
  void show(bool takeFocus) override;
  void hide() override;
  bool isVisible() const override;
  void minimize() override;
  void restore() override;
  bool isMinimized() const override;
  void setFrame(Rect frame) override;
  Rect frame() const override;
  Rect workArea() const override;
  void setInputEnabled(bool enabled) override;
  void setModal(bool) override {}
  double scaleFactor() const override;
  void present(const Bitmap& frame, Rect dirty) override;
  void beginCaptionDrag(Point screenPoint) override;
  void beginTextEntry(Rect area, const std::string& text, bool password, int maxChars,
                      std::function<void(std::string)> commit) override;
  void endTextEntry() override;
  void showDropDown(Rect anchor, const std::vector<std::optional<std::string>>& items, int selected,
                    std::function<void(int)> chosen) override;
  std::optional<std::string> pickFolder(const std::string& title, const std::string& initial) override;
  void showPlainMessage(const std::string& text) override;
  void forgetControl(Control* control) override;

  std::optional<ContrastColors> contrastColors() const override;

  HWND window() const { return hwnd_; }
  // Wine reports no high-contrast theme whatever its settings say: a test switches the
  // system's colours and forces the theme on here.
  void forceHighContrastForTesting() { forcedHighContrast_ = true; }

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK entryProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void applyShape();
  void commitEntry();
  void paintShown(HDC dc);

  // --- the display's scale
  int toDevice(int units) const { return Bitmap::toPixels(units, scaleFactor()); }
  Point toUnits(Point device) const;
  RECT deviceFrame() const;
  // Sizes the window for `dpi` around its top-left corner or in `suggested` (WM_DPICHANGED's).
  void applyDpi(UINT dpi, const RECT* suggested);
  // Messages of the display's settings; true when handled.
  bool handleDisplayChange(UINT message, WPARAM wParam, LPARAM lParam);

  WindowEvents& events_;
  HWND hwnd_ = nullptr;
  HWND entry_ = nullptr;
  WNDPROC entryDefault_ = nullptr;
  HICON icon_ = nullptr;
  HFONT entryFont_ = nullptr;  // the entry's, made on first use
  bool layered_ = false;
  bool tracking_ = false;
  Size round_;
  UINT dpi_ = kBaseDpi;
  Size units_;  // the window's size in units
  bool forcedHighContrast_ = false;
  Bitmap shown_;
  std::function<void(std::string)> commit_;
  std::unique_ptr<AccessibleWindow> accessible_;  // what WM_GETOBJECT serves
};

}  // namespace skinkit
