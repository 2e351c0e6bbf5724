// A top-level window of the toolkit: its control tree (through its PaintManager), its
// native side (a WindowBackend), painting into a backing store, input routing, timers,
// window messages and modal runs. Lives on the window thread; postMessage(), sendMessage()
// and post() may be called from any thread as long as the window object exists (the main
// window lives as long as the process). Derive from WindowImplBase, not from this.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>

#include "skinkit/application.h"
#include "skinkit/backend/window_backend.h"
#include "skinkit/bitmap.h"
#include "skinkit/input_router.h"
#include "skinkit/layout_builder.h"
#include "skinkit/paint_manager.h"

namespace skinkit {

// Window message numbers the program defines start here (WM_USER).
inline constexpr std::uint32_t kWmUser = 0x0400;

class Window : private WindowEvents, private NotifySink {
 public:
  explicit Window(Application& app);
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  Application& application() const { return app_; }
  PaintManager& paintManager() { return manager_; }
  const WindowInfo& windowInfo() const { return info_; }
  WindowBackend* backend() const { return backend_.get(); }

  // Builds the tree (loadLayout) and the native window: the layout's size replaces the
  // size of `frame`. Then onCreated() runs. False when the window exists already.
  bool create(Window* owner, const std::string& title, Rect frame = {0, 0, 600, 400});
  bool isCreated() const { return backend_ != nullptr; }
  // Hides the window and ends it; a modal run returns `result`. The native window goes and
  // onFinalMessage() runs from the loop, after the current handler.
  void close(int result = 0);
  bool isClosing() const { return closing_; }

  // The window's icon: a picture of the skin or a registered name.
  void setIcon(const std::string& image);
  void show(bool takeFocus = true);
  void hide();
  bool isVisible() const;
  void minimize();
  void restore();
  bool isMinimized() const;
  // Brings the window forward (restored, shown, focused) at another start's request;
  // `activationToken` is that start's token from the desktop (may be empty).
  void present(const std::string& activationToken);
  void centerWindow();
  // Resizes the client area keeping the left and top edges, and lays the tree out again.
  void resizeClient(int width, int height);
  Rect frame() const;
  Size clientSize() const { return clientSize_; }
  // Runs the window modally on the window thread (its owner takes no input meanwhile)
  // until close(); answers close's result.
  int showModal();

  Control* findControl(std::string_view name) const { return manager_.findControl(name); }
  // The text of the named control as the layout or the program set it, markup included;
  // nothing when there is no such control (what a reader of the skin's labels asks).
  std::optional<std::string> controlText(std::string_view name) const;
  template <class T>
  T* find(std::string_view name) const {
    return dynamic_cast<T*>(findControl(name));
  }

  // Timer `id` calls onTimer(id) every `periodMs`; setting it again restarts it.
  void setTimer(unsigned id, unsigned periodMs);
  void killTimer(unsigned id);
  bool hasTimer(unsigned id) const { return timers_.count(id) != 0; }

  // Queues the message for onMessage() on the window thread; any thread. Messages of one
  // thread arrive in the order posted; messages to a window that is gone are dropped.
  void postMessage(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // Runs onMessage() on the window thread and waits for its answer; any thread.
  std::intptr_t sendMessage(std::uint32_t message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);
  // Queues a closure for the window thread; dropped when the window is gone. Any thread.
  void post(std::function<void()> task);
  // As the system menu would: onSysCommand(command).
  void sendSysCommand(SysCommand command) { onSysCommand(command); }

  // --- painting
  void invalidate(Rect area = {});
  // Paints the whole tree into the backing store and presents it now.
  void paintNow();
  // The backing store as last painted (painted first when needed).
  const Bitmap& frameBitmap();
  bool savePng(const std::filesystem::path& path);
  // Draws a picture straight onto the window at `area`, then `over` on top of it, without
  // changing any control; the next full repaint draws the tree again.
  void drawImageDirect(const std::string& image, Rect area, std::span<Control* const> over = {});

  // The folder picker of the display; nothing when cancelled.
  std::optional<std::string> pickFolder(const std::string& title, const std::string& initial = {});
  // The display's plain message box (no caption, OK) over this window; returns when answered.
  void showPlainMessage(const std::string& text);

  // Input as the display delivers it (also how tests inject events).
  WindowEvents& input() { return *this; }
  InputRouter& inputRouter() { return router_; }

 protected:
  // The tree of the window; nullptr leaves an empty window (an error was logged).
  virtual std::unique_ptr<Control> loadLayout(WindowInfo& info) = 0;
  virtual void onCreated() {}
  virtual void onNotify(Notification&) {}
  // True when the key was consumed.
  virtual bool onKeyDown(Key) { return false; }
  virtual void onSysCommand(SysCommand command);
  virtual std::intptr_t onMessage(std::uint32_t, std::uintptr_t, std::intptr_t, bool& handled) {
    handled = false;
    return 0;
  }
  virtual void onTimer(unsigned) {}
  // Last call on the window after it was closed; the object may delete itself here.
  virtual void onFinalMessage() {}

 private:
  struct ModalState {
    bool done = false;
    int result = 0;
    bool ownerBlocked = false;  // the owner's input is off until the run ends
  };
  static void releaseOwner(ModalState& state, const std::weak_ptr<Window*>& ownerAlive);
  void notify(Notification& msg) override;
  void onMouseMove(Point p) override;
  void onMouseDown(Point p) override;
  void onMouseUp(Point p) override;
  void onMouseLeave() override;
  void onWheel(Point p, int delta) override;
  void onKey(Key key) override;
  void onExposed() override;
  Control* accessibleRoot() override { return manager_.root(); }
  void activateControl(Control* control) override;
  void focusControl(Control* control) override;
  void layout();
  void schedulePaint();
  void paintTree();
  void focusChanged(Control* control);
  void paintFocusRing(Canvas& canvas);
  void openNativeInput(Control* control);
  bool inTree(const Control* control) const;
  void finish();

  Application& app_;
  PaintManager manager_;
  InputRouter router_;
  WindowInfo info_;
  std::unique_ptr<WindowBackend> backend_;
  Window* owner_ = nullptr;
  std::weak_ptr<Window*> ownerAlive_;
  Size clientSize_;
  Bitmap backing_;
  bool paintPending_ = false;
  bool needsPaint_ = true;
  bool closing_ = false;
  bool inLayout_ = false;
  bool layoutAgain_ = false;
  bool refocusPending_ = false;
  bool focusVisible_ = false;  // the keyboard moved the focus: its ring shows
  int inputBlocked_ = 0;  // modal children open over this window
  std::shared_ptr<ModalState> modal_;
  std::map<unsigned, unsigned> timers_;  // window timer id -> loop timer id
  // Expires with the window; posted closures hold a weak reference.
  std::shared_ptr<Window*> alive_;
};

}  // namespace skinkit
