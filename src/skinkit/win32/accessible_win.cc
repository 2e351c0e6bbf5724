/*
 * Keeps a tree of accessible objects in step with a window's controls and reports the differences
 * as WinEvents. Objects for controls are made on demand by objectFor(), which enters them by
 * control and by id; forget() takes them out of both maps. A paint arms a timer whose procedure
 * calls sync(), and from there syncChildren() and syncObject() call each other down the tree,
 * comparing what each object last recorded with what its control says now. The first walk, set off
 * by a client's request or by sync(), is quiet and only records the starting state.
 */
#include "skinkit/win32/accessible_win.h"

#include <algorithm>

#include "skinkit/backend/window_backend.h"
#include "skinkit/bitmap.h"
#include "skinkit/container.h"

namespace skinkit {

// CoInitializeEx also succeeds when the thread has already joined the apartment, and that call
// needs its own CoUninitialize. Only a failure leaves comJoined_ false, and then the destructor
// must not undo what it never did.
AccessibleWindow::AccessibleWindow(HWND window, WindowEvents& host, const WindowBackend& backend, bool dialog)
    : window_(window),
      host_(host),
      backend_(backend),
      dialog_(dialog),
      // Objects are handed to other processes through COM: the window thread is an apartment.
      comJoined_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))),
      clientArea_(new AccessibleObject(*this, nullptr, CHILDID_SELF)) {}

AccessibleWindow::~AccessibleWindow() {
  // The timer's id is this object's address, which syncDue() would dereference.
  if (syncPending_) KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
  if (dialogAnnounced_) NotifyWinEvent(EVENT_SYSTEM_DIALOGEND, window_, OBJID_WINDOW, CHILDID_SELF);
  // Clients may still hold references, so each object is retired and cut off from them before our
  // own reference goes.
  for (auto& [control, object] : objects_) {
    object->retire();
    CoDisconnectObject(object.get(), 0);
  }
  objects_.clear();
  clientArea_->retire();
  CoDisconnectObject(clientArea_.get(), 0);
  // Released by hand because members are destroyed after this body, which would be after
  // CoUninitialize.
  clientArea_.reset();
  if (comJoined_) CoUninitialize();
}

std::optional<LRESULT> AccessibleWindow::answerGetObject(WPARAM wParam, LPARAM lParam) {
  // The id arrives as a 32-bit value, sign extension or not.
  if (static_cast<LONG>(static_cast<DWORD>(lParam)) != OBJID_CLIENT) return std::nullopt;
  // The first request records the whole tree quietly, so that later syncs have something to
  // compare with. It also makes painted() schedule syncs from now on.
  if (!synced_) {
    synced_ = true;
    syncChildren(*clientArea_, topControls(), true);
  }
  return LresultFromObject(__uuidof(IAccessible), wParam, static_cast<IAccessible*>(clientArea_.get()));
}

AccessibleObject* AccessibleWindow::objectFor(Control* control) {
  auto it = objects_.find(control);
  if (it != objects_.end()) return it->second.get();
  // Ids count down from -1, so they never meet CHILDID_SELF, which is 0 and belongs to the client
  // area. The entry in byId_ is a plain pointer that lives on the reference held in objects_.
  auto* object = new AccessibleObject(*this, control, --lastId_);
  byId_[object->uniqueId()] = object;
  objects_.emplace(control, AccessibleObjectRef(object));
  return object;
}

AccessibleObject* AccessibleWindow::objectById(LONG uniqueId) const {
  auto it = byId_.find(uniqueId);
  return it == byId_.end() ? nullptr : it->second;
}

// A root with a role is the single top object; one without is skipped and its exposed children
// move up. A missing or hidden root gives an empty list, which the next sync reports as its
// objects being hidden.
std::vector<Control*> AccessibleWindow::topControls() const {
  Control* root = host_.accessibleRoot();
  if (!root || !root->isVisible()) return {};
  if (accessibleRole(*root) != AccessibleRole::None) return {root};
  return accessibleChildren(*root);
}

std::vector<AccessibleObject*> AccessibleWindow::childrenOf(Control* parent) {
  std::vector<AccessibleObject*> objects;
  for (Control* control : parent ? accessibleChildren(*parent) : topControls()) objects.push_back(objectFor(control));
  return objects;
}

AccessibleObject* AccessibleWindow::parentOf(Control* control) {
  Control* root = host_.accessibleRoot();
  if (control == root) return clientArea_.get();
  for (Control* up = control->parent(); up; up = up->parent()) {
    // Matches topControls(): under an unexposed root the client area is the parent, whatever lies
    // above the root.
    if (up == root && accessibleRole(*root) == AccessibleRole::None) break;
    if (accessibleRole(*up) != AccessibleRole::None) return objectFor(up);
  }
  return clientArea_.get();
}

RECT AccessibleWindow::onScreen(const Rect& area) const {
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  // Controls are laid out in 96-DPI units; the screen is in the monitor's pixels.
  const double scale = backend_.scaleFactor();
  return {origin.x + Bitmap::toPixels(area.left, scale), origin.y + Bitmap::toPixels(area.top, scale),
          origin.x + Bitmap::toPixels(area.right, scale), origin.y + Bitmap::toPixels(area.bottom, scale)};
}

void AccessibleWindow::announce(DWORD event, const AccessibleObject& object) const {
  NotifyWinEvent(event, window_, OBJID_CLIENT, object.uniqueId());
}

void AccessibleWindow::painted() {
  // A pending timer is not restarted, so a long animation is still read along the way instead of
  // only at its end.
  if (syncPending_) return;
  // Until a client asks or listens there is nothing to keep: no walk after every paint.
  if (!synced_ && !IsWinEventHookInstalled(EVENT_OBJECT_FOCUS)) return;
  // The timer's id is this object, which its procedure gets back.
  syncPending_ = SetTimer(window_, reinterpret_cast<UINT_PTR>(this), 100, &AccessibleWindow::syncDue) != 0;
  if (!syncPending_) sync();
}

void CALLBACK AccessibleWindow::syncDue(HWND window, UINT, UINT_PTR self, DWORD) {
  // A Win32 timer repeats until killed. The flag is cleared before sync() so that a paint during
  // the walk can arm the next one.
  KillTimer(window, self);
  auto* accessible = reinterpret_cast<AccessibleWindow*>(self);
  accessible->syncPending_ = false;
  accessible->sync();
}

void AccessibleWindow::sync() {
  if (!clientArea_) return;
  // The first look only takes note: what is there when a client first asks is no change.
  const bool quiet = !synced_;
  synced_ = true;
  syncChildren(*clientArea_, topControls(), quiet);
  // Announced once, and only when visible; the destructor sends the matching end only if this
  // start was sent.
  if (dialog_ && !dialogAnnounced_ && IsWindowVisible(window_)) {
    dialogAnnounced_ = true;
    NotifyWinEvent(EVENT_SYSTEM_DIALOGSTART, window_, OBJID_WINDOW, CHILDID_SELF);
  }
}

// Example: with -1 and -2 seen before and -1 and -3 wanted now, -2 is reported hidden, -3 shown,
// and the owner reordered. A mere change of order gives the last event alone. A forgotten object
// is no longer found by its id, so it gets no hide event.
void AccessibleWindow::syncChildren(AccessibleObject& owner, const std::vector<Control*>& wanted, bool quiet) {
  std::vector<AccessibleObject*> now;
  std::vector<LONG> ids;
  for (Control* control : wanted) {
    now.push_back(objectFor(control));
    ids.push_back(now.back()->uniqueId());
  }
  if (!quiet && ids != owner.seenChildren) {
    for (LONG id : owner.seenChildren) {
      if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
      if (AccessibleObject* gone = objectById(id)) announce(EVENT_OBJECT_HIDE, *gone);
    }
    for (AccessibleObject* object : now) {
      if (std::find(owner.seenChildren.begin(), owner.seenChildren.end(), object->uniqueId()) ==
          owner.seenChildren.end())
        announce(EVENT_OBJECT_SHOW, *object);
    }
    announce(EVENT_OBJECT_REORDER, owner);
  }
  owner.seenChildren = std::move(ids);
  for (AccessibleObject* object : now) syncObject(*object, quiet);
}

// A newly seen object gets no change events, as there is nothing to compare, but does report focus
// if it has it. States are compared as MSAA bits, so a difference MSAA cannot express stays
// silent. The old snapshot is read by reference and must be compared before it is overwritten.
void AccessibleWindow::syncObject(AccessibleObject& object, bool quiet) {
  Control& control = *object.control();
  AccessibleSnapshot now{accessibleRole(control), accessibleName(control), accessibleStates(control),
                         accessibleValueText(control)};
  if (!quiet) {
    const AccessibleSnapshot& was = object.snapshot;
    if (object.seen) {
      if (now.name != was.name) announce(EVENT_OBJECT_NAMECHANGE, object);
      if (msaaStates(now.role, now.states) != msaaStates(was.role, was.states))
        announce(EVENT_OBJECT_STATECHANGE, object);
      if (now.value != was.value) announce(EVENT_OBJECT_VALUECHANGE, object);
    }
    if (now.states.focused && !(object.seen && was.states.focused)) announce(EVENT_OBJECT_FOCUS, object);
  }
  object.seen = true;
  object.snapshot = std::move(now);
  syncChildren(object, accessibleChildren(control), quiet);
}

void AccessibleWindow::forget(Control* control) {
  auto it = objects_.find(control);
  if (it == objects_.end()) return;
  // The reference is moved out first, so the object outlives its map entries until it is retired
  // and disconnected. Objects of child controls stay until they are forgotten themselves.
  AccessibleObjectRef object = std::move(it->second);
  objects_.erase(it);
  byId_.erase(object->uniqueId());
  object->retire();
  CoDisconnectObject(object.get(), 0);
}

}  // namespace skinkit
