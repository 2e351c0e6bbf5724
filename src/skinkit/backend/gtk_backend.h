// The backend on a display: an undecorated GTK 3 window whose drawing area shows the
// window's backing store, feeding mouse, key and close events to the window; a GtkEntry
// over an Edit while it is typed in, a menu for a combo's drop-down, the native folder
// chooser and a message dialog. Window thread (the GTK main thread) only.
#pragma once

#include "skinkit/backend/window_backend.h"

typedef struct _GtkWidget GtkWidget;

namespace skinkit {

// Connects to the display once per process; false when there is none.
bool initGtk();

class GtkBackend final : public WindowBackend {
 public:
  explicit GtkBackend(WindowEvents& events) : events_(events) {}
  ~GtkBackend() override;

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
  bool isMinimized() const override { return minimized_; }
  void useActivationToken(const std::string& token) override;
  void setFrame(Rect frame) override;
  Rect frame() const override;
  Rect workArea() const override;
  void setInputEnabled(bool enabled) override { inputEnabled_ = enabled; }
  void setModal(bool modal) override;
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

  WindowEvents& events() { return events_; }
  bool inputEnabled() const { return inputEnabled_; }
  GtkWidget* window() const { return window_; }
  GtkWidget* canvas() const { return canvas_; }

 private:
  struct Signals;
  friend struct Signals;

  WindowEvents& events_;
  GtkWidget* window_ = nullptr;
  GtkWidget* fixed_ = nullptr;
  GtkWidget* canvas_ = nullptr;
  GtkWidget* entry_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::function<void(std::string)> commit_;
  std::function<void(int)> chosen_;
  Bitmap shown_;
  Rect frame_;
  Size round_;
  void applyShape();
  bool inputEnabled_ = true;
  bool minimized_ = false;
  unsigned lastButtonTimeRaw_ = 0;
};

}  // namespace skinkit
