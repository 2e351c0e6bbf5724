/*
 * Runs one window from creation to its last callback, between a control tree held by the paint
 * manager, an input router and a native backend. Changes in the tree come back through handlers
 * that mark the window for repaint, lay it out again or open native input; painting fills a
 * backing bitmap, which is then handed to the backend. Layout fix-ups, repaints and the end of the
 * window are queued on the application's loop, so bursts of changes collapse into one pass. Queued
 * work holds a weak reference to alive_ and is dropped once the window is gone. create() must come
 * first, since most operations do nothing without a backend.
 */
#include "skinkit/window.h"

#include <algorithm>
#include <cmath>

#include "log/log.h"
#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/controls/edit.h"
#include "skinkit/image_painter.h"

namespace skinkit {

Window::Window(Application& app) : app_(app), router_(manager_), alive_(std::make_shared<Window*>(this)) {}

Window::~Window() {
  // Goes first, so that closures, timers and sent messages still queued find the reference expired
  // while the rest is torn down.
  alive_.reset();
  for (auto& [id, loopId] : timers_) app_.loop().removeTimer(loopId);
  // Destroying a window in the middle of its modal run must still end that run and give the owner
  // its input back; showModal() then reads only its own copies.
  if (modal_) {
    modal_->done = true;
    releaseOwner(*modal_, ownerAlive_);
  }
  if (backend_) backend_->destroy();
  // The handlers capture this, so they are cleared before the root is let go: removing controls
  // must not call back into a window that is half destroyed.
  manager_.setControlRemovedHandler(nullptr);
  manager_.setInvalidateHandler(nullptr);
  manager_.setRelayoutHandler(nullptr);
  manager_.setNativeInputHandler(nullptr);
  manager_.setNotifySink(nullptr);
  manager_.setRoot(nullptr);
}

bool Window::create(Window* owner, const std::string& title, Rect frame) {
  if (backend_) return false;
  owner_ = owner;
  if (owner) ownerAlive_ = owner->alive_;
  // The sink and handlers are in place before the tree is loaded and set. Until backend_ exists,
  // an invalidate() they trigger only sets needsPaint_, and the layout() further down schedules
  // the first paint.
  manager_.setNotifySink(this);
  manager_.setInvalidateHandler([this](Rect area) { invalidate(area); });
  manager_.setRelayoutHandler([this] { layout(); });
  manager_.setControlRemovedHandler([this](Control* c) {
    router_.forget(c);
    if (backend_) backend_->forgetControl(c);
  });
  manager_.setNativeInputHandler([this](Control* c) { openNativeInput(c); });
  router_.setFocusHandler([this](Control* c) { focusChanged(c); });

  std::unique_ptr<Control> root = loadLayout(info_);
  if (!root) root = std::make_unique<Control>();  // an empty window rather than none
  // The layout's size counts only when both sides are positive, and it moves the right and bottom
  // edges alone: a frame of {100, 50, 700, 450} with a layout of 320 by 200 becomes {100, 50, 420,
  // 250}.
  if (info_.size.cx > 0 && info_.size.cy > 0) {
    frame.right = frame.left + info_.size.cx;
    frame.bottom = frame.top + info_.size.cy;
  }
  // Set before the root, because a relayout asked for by setRoot() already reads it.
  clientSize_ = {frame.width(), frame.height()};
  manager_.setRoot(std::move(root));
  backend_ = app_.createBackend(*this);
  backend_->create(title, frame, owner ? owner->backend() : nullptr, info_.layered);
  backend_->setRoundCorner(info_.roundCorner);
  layout();
  onCreated();
  Notification init;
  init.type = notify::kWindowInit;
  init.sender = manager_.root();
  onNotify(init);
  return true;
}

// A relayout request made while controls are being placed comes back here through the manager's
// handler. It only sets layoutAgain_, and the outer call repeats its pass, so the tree is never
// laid out recursively; the loop ends with the first pass that raises no new request.
void Window::layout() {
  if (!manager_.root()) return;
  if (inLayout_) {
    layoutAgain_ = true;
    return;
  }
  inLayout_ = true;
  const Rect& c = info_.caption;
  // The caption's right value is a margin from the right edge, not a coordinate: with a client
  // width of 600 and a right value of 50, the caption ends at x = 550.
  router_.setCaption({c.left, c.top, clientSize_.cx - c.right, c.bottom});
  do {
    layoutAgain_ = false;
    manager_.root()->setPos({0, 0, clientSize_.cx, clientSize_.cy});
  } while (layoutAgain_);
  if (manager_.mirrored()) manager_.root()->mirrorPos(clientSize_.cx);
  inLayout_ = false;
  // Once the change settled: a page shown by hiding one and showing the other lays out twice.
  if (!refocusPending_) {
    refocusPending_ = true;
    post([this] {
      refocusPending_ = false;
      router_.keepFocusOnAStop();
    });
  }
  invalidate();
}

// Only the first call counts, so a later result cannot replace the one a modal run returns.
// Setting done ends the loop in showModal(), while the native window is merely hidden here:
// close() may be running inside one of its event handlers, so destroying it is left to the posted
// finish().
void Window::close(int result) {
  if (closing_) return;
  closing_ = true;
  for (auto& [id, loopId] : timers_) app_.loop().removeTimer(loopId);
  timers_.clear();
  if (modal_) {
    modal_->result = result;
    modal_->done = true;
  }
  if (backend_) {
    backend_->endTextEntry();
    backend_->hide();
  }
  post([this] { finish(); });
}

void Window::finish() {
  if (backend_) backend_->destroy();
  // Must stay the last statement, as no member may be touched after it.
  onFinalMessage();  // may delete this
}

void Window::setIcon(const std::string& image) {
  const Bitmap* picture = manager_.image(image);
  if (backend_ && picture) backend_->setIcon(*picture);
}

void Window::show(bool takeFocus) {
  if (!backend_) return;
  backend_->show(takeFocus);
  invalidate();
}

void Window::hide() {
  if (backend_) backend_->hide();
}

bool Window::isVisible() const { return backend_ && backend_->isVisible(); }

void Window::minimize() {
  if (backend_) backend_->minimize();
}

void Window::restore() {
  if (backend_) backend_->restore();
}

bool Window::isMinimized() const { return backend_ && backend_->isMinimized(); }

void Window::present(const std::string& activationToken) {
  if (!backend_) return;
  if (isMinimized()) restore();
  // Handed over before show(true), so the backend already has the token when focus is requested.
  backend_->useActivationToken(activationToken);
  show(true);
}

void Window::centerWindow() {
  if (!backend_) return;
  Rect frame = backend_->frame();
  Rect around = backend_->workArea();
  // Centres on the owner if it is on screen, otherwise on the work area. An owner at left 100 and
  // 400 wide with a window 600 wide gives 100 + (400 - 600) / 2 = 0.
  if (owner_ && owner_->isVisible() && !owner_->isMinimized()) around = owner_->frame();
  int left = around.left + (around.width() - frame.width()) / 2;
  int top = around.top + (around.height() - frame.height()) / 2;
  Rect work = backend_->workArea();
  // The outer max wins, so a window larger than the work area keeps its left and top edges visible
  // and runs over at the right and bottom.
  left = std::max(work.left, std::min(left, work.right - frame.width()));
  top = std::max(work.top, std::min(top, work.bottom - frame.height()));
  backend_->setFrame(frame.offset(left - frame.left, top - frame.top));
}

void Window::resizeClient(int width, int height) {
  if (!backend_ || width <= 0 || height <= 0) return;
  Rect frame = backend_->frame();
  backend_->setFrame({frame.left, frame.top, frame.left + width, frame.top + height});
  clientSize_ = {width, height};
  layout();
}

std::optional<std::string> Window::controlText(std::string_view name) const {
  if (const Control* control = findControl(name)) return control->text();
  return std::nullopt;
}

Rect Window::frame() const { return backend_ ? backend_->frame() : Rect{}; }

// Returns -1 without running when there is no native window or it is already closing. The state
// and the owner's reference are held in locals because the window can be deleted during the loop;
// modal_ is touched afterwards only if the window still exists.
int Window::showModal() {
  if (!backend_ || closing_) return -1;
  auto state = modal_ = std::make_shared<ModalState>();
  std::weak_ptr<Window*> self = alive_;
  std::weak_ptr<Window*> ownerAlive = ownerAlive_;
  if (auto owner = ownerAlive.lock()) {
    // A count rather than a flag: with two modal children open, the first to end takes it from 2
    // to 1 and the owner stays disabled until the second ends.
    ++(*owner)->inputBlocked_;
    if ((*owner)->backend_) (*owner)->backend_->setInputEnabled(false);
    state->ownerBlocked = true;
  }
  backend_->setModal(true);
  show(true);
  app_.loop().runUntil([state] { return state->done; });
  // The window may be gone by now (its final message can delete it).
  releaseOwner(*state, ownerAlive);
  if (self.lock()) modal_.reset();
  return state->result;
}

void Window::releaseOwner(ModalState& state, const std::weak_ptr<Window*>& ownerAlive) {
  // Both the destructor and showModal() may get here for the same run; the flag makes the second
  // call do nothing, so the owner's count drops once per run.
  if (!state.ownerBlocked) return;
  state.ownerBlocked = false;
  if (auto owner = ownerAlive.lock()) {
    Window* o = *owner;
    if (o->inputBlocked_ > 0 && --o->inputBlocked_ == 0 && o->backend_) o->backend_->setInputEnabled(true);
  }
}

void Window::setTimer(unsigned id, unsigned periodMs) {
  killTimer(id);
  if (closing_) return;
  std::weak_ptr<Window*> alive = alive_;
  // A period of 0 is raised to 1 ms. The callback looks the window up through the weak reference,
  // since the loop holds the timer, not the window.
  timers_[id] = app_.loop().addTimer(std::max(1u, periodMs), [alive, id] {
    if (auto self = alive.lock()) (*self)->onTimer(id);
  });
}

void Window::killTimer(unsigned id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  app_.loop().removeTimer(it->second);
  timers_.erase(it);
}

void Window::post(std::function<void()> task) {
  std::weak_ptr<Window*> alive = alive_;
  app_.loop().post([alive, task = std::move(task)] {
    if (alive.lock()) task();
  });
}

void Window::postMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  post([this, message, wParam, lParam] {
    bool handled = true;
    onMessage(message, wParam, lParam, handled);
  });
}

std::intptr_t Window::sendMessage(std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
  std::weak_ptr<Window*> alive = alive_;
  // Answers 0 if the window has gone by the time the call runs on the loop.
  return app_.loop().invoke([alive, message, wParam, lParam]() -> std::intptr_t {
    auto self = alive.lock();
    if (!self) return 0;
    bool handled = true;
    return (*self)->onMessage(message, wParam, lParam, handled);
  });
}

void Window::onSysCommand(SysCommand command) {
  switch (command) {
    case SysCommand::Close: close(0); break;
    case SysCommand::Minimize: minimize(); break;
    case SysCommand::Restore: restore(); break;
    case SysCommand::Maximize: break;  // the skins' windows have a fixed size
  }
}

// The area is ignored: any change repaints the whole window.
void Window::invalidate(Rect) {
  needsPaint_ = true;
  schedulePaint();
}

void Window::schedulePaint() {
  // However many invalidations arrive before the queued task runs, they share one paint. Without a
  // backend nothing is queued, but needsPaint_ stays set.
  if (paintPending_ || !backend_) return;
  paintPending_ = true;
  post([this] {
    paintPending_ = false;
    if (needsPaint_ && !closing_) paintNow();
  });
}

void Window::paintTree() {
  // Text and shapes land on device pixels: sharp on a scale-2 screen at the same size in units.
  const double scale = backend_ ? std::max(1.0, backend_->scaleFactor()) : 1.0;
  manager_.setScale(scale);
  if (backing_.width() != clientSize_.cx || backing_.height() != clientSize_.cy || backing_.scale() != scale ||
      backing_.empty())
    backing_ = Bitmap(clientSize_.cx, clientSize_.cy, scale);
  manager_.setContrastColors(backend_ ? backend_->contrastColors() : std::nullopt);
  const ContrastColors* scheme = manager_.contrastColors();
  backing_.fill(scheme ? scheme->window : 0);
  auto canvas = Canvas::on(backing_);
  if (Control* root = manager_.root()) {
    PaintContext ctx{*canvas, manager_};
    root->paint(ctx);
  }
  paintFocusRing(*canvas);
  needsPaint_ = false;
}

// As GTK does, the ring shows once the keyboard is used and goes with the next press of the
// mouse; it takes the skin's link colour (a high-contrast theme's highlight), rounded as the
// skin's buttons are.
void Window::paintFocusRing(Canvas& canvas) {
  Control* focused = router_.focused();
  if (!focusVisible_ || !focused || !focused->isShownInTree()) return;
  const Rect r = focused->pos();
  const double x = r.left - 1.5, y = r.top - 1.5, w = r.width() + 3.0, h = r.height() + 3.0;
  // Half the shorter side caps the radius: a control 5 units high gives a ring 8 high, so the
  // radius is 4 instead of 6.
  const double radius = std::min(6.0, std::min(w, h) / 2);
  const ContrastColors* scheme = manager_.contrastColors();
  canvas.strokeRoundRect(x, y, w, h, radius, scheme ? scheme->highlight : manager_.defaultLinkColor(), 2);
}

void Window::paintNow() {
  paintTree();
  if (backend_) backend_->present(backing_, {0, 0, clientSize_.cx, clientSize_.cy});
}

const Bitmap& Window::frameBitmap() {
  // A repaint here also reaches the display: the paint already scheduled finds nothing to do.
  if (needsPaint_ || backing_.empty()) paintNow();
  return backing_;
}

bool Window::savePng(const std::filesystem::path& path) { return frameBitmap().writePng(path.string()); }

void Window::drawImageDirect(const std::string& image, Rect area, std::span<Control* const> over) {
  // Brings the backing store up to date first, so the picture lands on the current tree and no
  // pending paint wipes it out.
  frameBitmap();
  {
    auto canvas = Canvas::on(backing_);
    if (const Bitmap* picture = manager_.image(image)) {
      ImageSpec whole;
      whole.file = image;
      paintImage(*canvas, *picture, whole, area);
    }
    PaintContext ctx{*canvas, manager_};
    for (Control* control : over) {
      if (control && control->isShownInTree()) control->paint(ctx);
    }
  }
  if (backend_) backend_->present(backing_, area);
}

std::optional<std::string> Window::pickFolder(const std::string& title, const std::string& initial) {
  if (!backend_) return std::nullopt;
  return backend_->pickFolder(title, initial);
}

void Window::showPlainMessage(const std::string& text) {
  // An answer function set on the application takes the text in place of the native box, even when
  // the window has no backend.
  if (app_.plainMessageAnswer()) {
    app_.plainMessageAnswer()(text);
    return;
  }
  if (backend_) backend_->showPlainMessage(text);
}

void Window::notify(Notification& msg) { onNotify(msg); }

void Window::onMouseMove(Point p) {
  if (!inputBlocked_) router_.mouseMove(p);
}

void Window::onMouseDown(Point p) {
  if (inputBlocked_ || !backend_) return;
  if (focusVisible_) {
    focusVisible_ = false;
    invalidate();
  }
  // A true result means the press starts a caption drag. The backend wants screen coordinates, so
  // the frame's corner is added: a press at (30, 10) in a window at (200, 100) becomes (230, 110).
  if (router_.mouseDown(p)) {
    Rect f = backend_->frame();
    backend_->beginCaptionDrag({f.left + p.x, f.top + p.y});
  }
}

void Window::onMouseUp(Point p) {
  if (!inputBlocked_) router_.mouseUp(p);
}

// Not held back by inputBlocked_, so the router learns that the pointer left even while a modal
// child is open.
void Window::onMouseLeave() { router_.mouseLeave(); }

void Window::onWheel(Point p, int delta) {
  if (!inputBlocked_) router_.wheel(p, delta);
}

void Window::onKey(Key key) {
  if (inputBlocked_) return;
  // The derived window sees each key first and can consume it, Tab included, before focus moves or
  // the focused control gets it.
  if (onKeyDown(key)) return;
  if (key == Key::Tab || key == Key::BackTab) {
    focusVisible_ = true;
    // An edit reached by Tab opens for typing at once.
    if (auto* edit = dynamic_cast<Edit*>(router_.moveFocus(key == Key::BackTab))) edit->activate(edit->pos().center());
    invalidate();
    return;
  }
  if (router_.key(key) && !focusVisible_) {
    focusVisible_ = true;
    invalidate();
  }
}

void Window::onExposed() { invalidate(); }

void Window::activateControl(Control* control) {
  std::weak_ptr<Window*> alive = alive_;
  // Queued, so the caller gets control back before the action runs, even if that action opens a
  // modal window. The conditions are tested when the task runs, as the window may have been
  // blocked or the control disabled meanwhile.
  post([this, alive, control] {
    if (!alive.lock() || inputBlocked_ || !inTree(control) || !control->isEnabled() || !control->isShownInTree())
      return;
    // As the keyboard would; a control without a key of its own as a click at its centre.
    if (!control->keyPressed(Key::Return)) control->activate(control->pos().center());
  });
}

void Window::focusControl(Control* control) {
  if (!inTree(control) || !control->isTabStop()) return;
  router_.setFocus(control);
  focusVisible_ = true;
  invalidate();
}

void Window::focusChanged(Control* control) {
  // A null control fails the cast too, so losing focus altogether also ends the text entry.
  if (backend_ && !dynamic_cast<Edit*>(control)) backend_->endTextEntry();
}

bool Window::inTree(const Control* control) const {
  // A null control or one in a detached subtree never meets the root and answers false.
  for (const Control* c = control; c; c = c->parent()) {
    if (c == manager_.root()) return true;
  }
  return false;
}

// A combo asks for its drop-down, an edit for the display's entry; the answer comes later,
// so the control is looked up again before it is used.
void Window::openNativeInput(Control* control) {
  if (!backend_) return;
  std::weak_ptr<Window*> alive = alive_;
  if (auto* combo = dynamic_cast<Combo*>(control)) {
    std::vector<std::optional<std::string>> items;
    for (int i = 0; i < combo->itemCount(); ++i) {
      Control* item = combo->item(i);
      auto* label = dynamic_cast<Label*>(item);
      // Hidden items are passed as empty entries instead of being skipped, so positions match the
      // combo's own: with A, a hidden B and C, choosing C reports 2, which selectItem() takes
      // unchanged.
      if (item->isVisible()) items.emplace_back(label ? label->plainText() : item->text());
      else items.emplace_back(std::nullopt);
    }
    backend_->showDropDown(combo->pos(), items, combo->selectedIndex(), [this, alive, combo](int index) {
      if (alive.lock() && inTree(combo)) combo->selectItem(index);
    });
  } else if (auto* edit = dynamic_cast<Edit*>(control)) {
    backend_->beginTextEntry(edit->pos(), edit->text(), edit->isPassword(), edit->maxChars(),
                             [this, alive, edit](std::string text) {
                               if (alive.lock() && inTree(edit)) edit->commitText(std::move(text));
                             });
  }
}

}  // namespace skinkit
