/*
 * Answers the MSAA calls of screen readers and similar clients for one window and its controls. A
 * typical call checks live(), lets resolve() turn the child id into an object, reads that object's
 * control through the helpers of accessible.h, and returns the result as a BSTR or VARIANT the
 * caller owns. The client area has no control, so its branches ask the HWND instead and must come
 * before control_ is dereferenced. Focus changes and default actions are passed to the window's
 * host. Objects are reference counted and may outlive their control; once retire() has cleared the
 * pointers, live() is false and calls that depend on the window stop there.
 */
#include "skinkit/win32/accessible_object_win.h"

#include <algorithm>

#include "skinkit/backend/window_backend.h"
#include "skinkit/controls/option.h"
#include "skinkit/win32/accessible_win.h"
#include "skinkit/win32/wide_text.h"

namespace skinkit {
namespace {

// A text for the caller, who frees it; S_FALSE and no text when there is none.
HRESULT textOut(const std::wstring& text, BSTR* out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  // The null stored above stays in place, so the caller has nothing to free on this path or after
  // a failed allocation.
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

// Stores an object in a VARIANT together with a new reference, which the caller gives up by
// clearing the VARIANT. A null object leaves it empty.
void objectOut(AccessibleObject* object, VARIANT* out) {
  if (!object) {
    out->vt = VT_EMPTY;
    return;
  }
  out->vt = VT_DISPATCH;
  out->pdispVal = object;
  object->AddRef();
}

}  // namespace

LONG msaaRole(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::PushButton: return ROLE_SYSTEM_PUSHBUTTON;
    case AccessibleRole::CheckBox: return ROLE_SYSTEM_CHECKBUTTON;
    case AccessibleRole::RadioButton: return ROLE_SYSTEM_RADIOBUTTON;
    case AccessibleRole::Link: return ROLE_SYSTEM_LINK;
    case AccessibleRole::Text: return ROLE_SYSTEM_TEXT;
    case AccessibleRole::ComboBox: return ROLE_SYSTEM_COMBOBOX;
    case AccessibleRole::ProgressBar: return ROLE_SYSTEM_PROGRESSBAR;
    case AccessibleRole::Label: return ROLE_SYSTEM_STATICTEXT;
    case AccessibleRole::Picture: return ROLE_SYSTEM_GRAPHIC;
    case AccessibleRole::Page: return ROLE_SYSTEM_PROPERTYPAGE;
    case AccessibleRole::None: break;
  }
  // Reached by None and by a value the switch does not list.
  return ROLE_SYSTEM_CLIENT;
}

// Builds the state bits by testing each property on its own; the last three depend on the role as
// well, so a text box that cannot be edited is read-only while a label in the same state is not.
LONG msaaStates(AccessibleRole role, const AccessibleStates& s) {
  LONG states = 0;
  if (s.focusable) states |= STATE_SYSTEM_FOCUSABLE;
  if (s.focused) states |= STATE_SYSTEM_FOCUSED;
  if (s.checked) states |= STATE_SYSTEM_CHECKED;
  if (!s.enabled) states |= STATE_SYSTEM_UNAVAILABLE;
  // Off-screen is reported only for a control that is visible but not showing; a hidden one gets
  // the invisible bit alone.
  if (!s.visible) states |= STATE_SYSTEM_INVISIBLE;
  else if (!s.showing) states |= STATE_SYSTEM_OFFSCREEN;
  if (role == AccessibleRole::Text && !s.editable) states |= STATE_SYSTEM_READONLY;
  if (role == AccessibleRole::Link) states |= STATE_SYSTEM_LINKED;
  if (role == AccessibleRole::ComboBox) states |= STATE_SYSTEM_HASPOPUP;
  return states;
}

// The word names what activating would do now, so a ticked check box answers "Uncheck". An empty
// result means there is no action, and accDoDefaultAction() relies on that to refuse the call.
std::wstring msaaDefaultAction(const Control& control) {
  if (accessibleAction(control).empty()) return {};
  switch (accessibleRole(control)) {
    case AccessibleRole::CheckBox: {
      auto* option = dynamic_cast<const Option*>(&control);
      return option && option->isSelected() ? L"Uncheck" : L"Check";
    }
    case AccessibleRole::RadioButton: return L"Check";
    case AccessibleRole::Link: return L"Jump";
    case AccessibleRole::ComboBox: return L"Open";
    case AccessibleRole::Text: return L"Edit";
    default: return L"Press";
  }
}

// clientArea_ is fixed here because a null control_ later has a second meaning: a retired object
// has one too.
AccessibleObject::AccessibleObject(AccessibleWindow& window, Control* control, LONG uniqueId)
    : window_(&window), control_(control), clientArea_(control == nullptr), uniqueId_(uniqueId) {}

// Drops no reference: the object itself lives on until its last holder releases it, and only its
// ties to the window and control end here.
void AccessibleObject::retire() {
  window_ = nullptr;
  control_ = nullptr;
}

STDMETHODIMP AccessibleObject::QueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IAccessible derives from IDispatch and that from IUnknown, so one pointer serves all three
  // ids.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == __uuidof(IAccessible)) {
    *out = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) AccessibleObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }

STDMETHODIMP_(ULONG) AccessibleObject::Release() {
  // The count is kept in a local because refs_ is gone once the object has deleted itself.
  const LONG left = InterlockedDecrement(&refs_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

STDMETHODIMP AccessibleObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_INVALIDARG;
  *count = 0;
  return S_OK;
}
STDMETHODIMP AccessibleObject::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
STDMETHODIMP AccessibleObject::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
STDMETHODIMP AccessibleObject::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// Needs a live object, since window_ is dereferenced. For the client area control_ is null, which
// asks for the window's top controls.
std::vector<AccessibleObject*> AccessibleObject::children() { return window_->childrenOf(control_); }

// The pointer returned is borrowed: a caller that hands it to a client must call AddRef() first.
// Ids of a type other than VT_I4 name nothing, and a retired object resolves nothing, not even
// itself.
AccessibleObject* AccessibleObject::resolve(const VARIANT& child) {
  if (!live() || child.vt != VT_I4) return nullptr;
  if (child.lVal == CHILDID_SELF) return this;
  if (child.lVal < 0) {
    // The child ids of events: the client area answers for every object of its window.
    AccessibleObject* object = clientArea_ ? window_->objectById(child.lVal) : nullptr;
    return object && object->live() ? object : nullptr;
  }
  std::vector<AccessibleObject*> list = children();
  // Positive ids count from 1: with two children, id 2 gives index 1 and id 3 is out of range, so
  // nullptr.
  const auto index = static_cast<std::size_t>(child.lVal) - 1;
  return index < list.size() ? list[index] : nullptr;
}

STDMETHODIMP AccessibleObject::get_accParent(IDispatch** parent) {
  if (!parent) return E_INVALIDARG;
  *parent = nullptr;
  if (!live()) return RPC_E_DISCONNECTED;
  if (clientArea_) {
    // The window's own object, which the system makes.
    return AccessibleObjectFromWindow(window_->window(), static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                      reinterpret_cast<void**>(parent));
  }
  AccessibleObject* up = window_->parentOf(control_);
  // The parent goes out with a reference of its own, which the client releases.
  up->AddRef();
  *parent = up;
  return S_OK;
}

STDMETHODIMP AccessibleObject::get_accChildCount(long* count) {
  if (!count) return E_INVALIDARG;
  *count = 0;
  if (!live()) return RPC_E_DISCONNECTED;
  *count = static_cast<long>(children().size());
  return S_OK;
}

STDMETHODIMP AccessibleObject::get_accChild(VARIANT child, IDispatch** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (!live()) return RPC_E_DISCONNECTED;
  // CHILDID_SELF resolves too, so asking an object for itself returns it with one more reference.
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  object->AddRef();
  *out = object;
  return S_OK;
}

STDMETHODIMP AccessibleObject::get_accName(VARIANT child, BSTR* name) {
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  if (object->clientArea_) {
    // The window's title: the main window's product name, a box's caption.
    const int length = GetWindowTextLengthW(window_->window());
    // The length leaves out the terminating null, hence the extra character. The resize then cuts
    // to what was really copied: for a title of 5 letters the buffer holds 6 and ends at 5.
    std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
    title.resize(static_cast<std::size_t>(GetWindowTextW(window_->window(), title.data(), length + 1)));
    return textOut(title, name);
  }
  return textOut(wideText(accessibleName(*object->control_)), name);
}

STDMETHODIMP AccessibleObject::get_accValue(VARIANT child, BSTR* value) {
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  if (object->clientArea_) return textOut({}, value);
  return textOut(wideText(accessibleValueText(*object->control_)), value);
}

STDMETHODIMP AccessibleObject::get_accDescription(VARIANT child, BSTR* description) {
  if (!live()) return RPC_E_DISCONNECTED;
  // The id is checked although no description exists, so that a wrong child gets E_INVALIDARG and
  // a valid one gets S_FALSE with no text.
  if (!resolve(child)) return E_INVALIDARG;
  return textOut({}, description);
}

STDMETHODIMP AccessibleObject::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_INVALIDARG;
  // Initialised before any later exit, so the caller finds an empty VARIANT on the error paths.
  VariantInit(role);
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  role->vt = VT_I4;
  if (object->clientArea_) role->lVal = window_->isDialog() ? ROLE_SYSTEM_DIALOG : ROLE_SYSTEM_CLIENT;
  else role->lVal = msaaRole(accessibleRole(*object->control_));
  return S_OK;
}

STDMETHODIMP AccessibleObject::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_INVALIDARG;
  VariantInit(state);
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  state->vt = VT_I4;
  if (object->clientArea_) {
    HWND window = window_->window();
    // Focused here means that the window itself has the keyboard focus; a child window holding it
    // does not count.
    state->lVal = STATE_SYSTEM_FOCUSABLE | (GetFocus() == window ? STATE_SYSTEM_FOCUSED : 0) |
                  (IsWindowVisible(window) ? 0 : STATE_SYSTEM_INVISIBLE) |
                  (IsWindowEnabled(window) ? 0 : STATE_SYSTEM_UNAVAILABLE);
    return S_OK;
  }
  const Control& control = *object->control_;
  state->lVal = msaaStates(accessibleRole(control), accessibleStates(control));
  return S_OK;
}

STDMETHODIMP AccessibleObject::get_accHelp(VARIANT child, BSTR* help) {
  if (!live()) return RPC_E_DISCONNECTED;
  if (!resolve(child)) return E_INVALIDARG;
  return textOut({}, help);
}

// Needs neither the window nor a control, so the answer is the same after retire(). Either pointer
// may be null.
STDMETHODIMP AccessibleObject::get_accHelpTopic(BSTR* file, VARIANT, long* topic) {
  if (file) *file = nullptr;
  if (topic) *topic = 0;
  return S_FALSE;
}

STDMETHODIMP AccessibleObject::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  if (!live()) return RPC_E_DISCONNECTED;
  if (!resolve(child)) return E_INVALIDARG;
  return textOut({}, shortcut);  // the skins give their controls no access keys
}

// The client area searches all exposed controls of its window, while a control's object answers
// for itself alone and not for the controls below it.
STDMETHODIMP AccessibleObject::get_accFocus(VARIANT* focused) {
  if (!focused) return E_INVALIDARG;
  VariantInit(focused);
  if (!live()) return RPC_E_DISCONNECTED;
  if (GetFocus() != window_->window()) return S_FALSE;  // elsewhere, or in the typing box over a text box
  if (!clientArea_) {
    if (!control_->isFocused()) return S_FALSE;
    focused->vt = VT_I4;
    focused->lVal = CHILDID_SELF;
    return S_OK;
  }
  // The focused control, when it is an exposed one of this window.
  for (std::vector<AccessibleObject*> level = children(); !level.empty();) {
    // The search goes level by level: every object of one depth is tested before the next depth,
    // and an empty level ends it.
    std::vector<AccessibleObject*> next;
    for (AccessibleObject* object : level) {
      if (object->control_->isFocused()) {
        objectOut(object, focused);
        return S_OK;
      }
      std::vector<AccessibleObject*> below = window_->childrenOf(object->control_);
      next.insert(next.end(), below.begin(), below.end());
    }
    level = std::move(next);
  }
  // The window has the focus but no exposed control claims it, so the client area names itself.
  focused->vt = VT_I4;
  focused->lVal = CHILDID_SELF;
  return S_OK;
}

STDMETHODIMP AccessibleObject::get_accSelection(VARIANT* selected) {
  if (!selected) return E_INVALIDARG;
  VariantInit(selected);
  // No selection is exposed: a live object answers with an empty VARIANT and S_FALSE.
  return live() ? S_FALSE : RPC_E_DISCONNECTED;
}

STDMETHODIMP AccessibleObject::get_accDefaultAction(VARIANT child, BSTR* action) {
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  if (object->clientArea_) return textOut({}, action);
  return textOut(msaaDefaultAction(*object->control_), action);
}

STDMETHODIMP AccessibleObject::accSelect(long flags, VARIANT child) {
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  // The flags must equal SELFLAG_TAKEFOCUS exactly; combined with another flag the request is
  // refused.
  if (flags != SELFLAG_TAKEFOCUS || object->clientArea_) return DISP_E_MEMBERNOTFOUND;
  // Controls outside the tab order are left alone, and S_FALSE tells the client that nothing
  // moved.
  if (!object->control_->isTabStop()) return S_FALSE;
  window_->host().focusControl(object->control_);
  return S_OK;
}

STDMETHODIMP AccessibleObject::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_INVALIDARG;
  *left = *top = *width = *height = 0;
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  RECT r{};
  if (object->clientArea_) {
    GetClientRect(window_->window(), &r);
    // Mapping both corners in one call makes Windows treat them as a rectangle, which keeps left
    // and right in order in a mirrored window.
    MapWindowPoints(window_->window(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  } else {
    r = window_->onScreen(object->control_->pos());
  }
  *left = r.left;
  *top = r.top;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return S_OK;
}

// Moves through the lists that childrenOf() gives. Up and left mean the same as previous, down and
// right the same as next; positions on the screen play no part.
STDMETHODIMP AccessibleObject::accNavigate(long direction, VARIANT start, VARIANT* end) {
  if (!end) return E_INVALIDARG;
  VariantInit(end);
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* from = resolve(start);
  if (!from) return E_INVALIDARG;
  if (direction == NAVDIR_FIRSTCHILD || direction == NAVDIR_LASTCHILD) {
    std::vector<AccessibleObject*> list = from->children();
    if (list.empty()) return S_FALSE;
    objectOut(direction == NAVDIR_FIRSTCHILD ? list.front() : list.back(), end);
    return S_OK;
  }
  if (from->clientArea_) return S_FALSE;  // the window's own object knows its siblings
  // The siblings are the children of the parent's control. Under the client area that control is
  // null, which again asks for the top controls.
  std::vector<AccessibleObject*> siblings = window_->childrenOf(window_->parentOf(from->control_)->control_);
  const auto at = std::find(siblings.begin(), siblings.end(), from);
  if (at == siblings.end()) return S_FALSE;
  const bool forward = direction == NAVDIR_NEXT || direction == NAVDIR_DOWN || direction == NAVDIR_RIGHT;
  const bool backward = direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP || direction == NAVDIR_LEFT;
  if (forward && at + 1 != siblings.end()) objectOut(*(at + 1), end);
  else if (backward && at != siblings.begin()) objectOut(*(at - 1), end);
  // The VARIANT is still empty at either end of the list or for an unknown direction. Among A, B
  // and C, next from B gives C and next from C gives S_FALSE.
  return end->vt == VT_EMPTY ? S_FALSE : S_OK;
}

STDMETHODIMP AccessibleObject::accHitTest(long x, long y, VARIANT* hit) {
  if (!hit) return E_INVALIDARG;
  VariantInit(hit);
  if (!live()) return RPC_E_DISCONNECTED;
  const POINT at{x, y};
  AccessibleObject* found = nullptr;
  // The deepest exposed control under the point.
  for (std::vector<AccessibleObject*> level = children(); !level.empty();) {
    std::vector<AccessibleObject*> next;
    for (AccessibleObject* object : level) {
      const RECT r = window_->onScreen(object->control_->pos());
      // A control that misses the point is skipped with everything below it, so a child reaching
      // past its parent is found only where the parent is hit too.
      if (!PtInRect(&r, at)) continue;
      found = object;
      next = window_->childrenOf(object->control_);
      // The first match in list order wins where siblings overlap. Without a match next stays
      // empty, the loop ends, and found keeps the hit from the level above.
      break;
    }
    level = std::move(next);
  }
  if (found) {
    objectOut(found, hit);
    return S_OK;
  }
  RECT mine{};
  if (clientArea_) {
    GetClientRect(window_->window(), &mine);
    MapWindowPoints(window_->window(), nullptr, reinterpret_cast<POINT*>(&mine), 2);
  } else {
    mine = window_->onScreen(control_->pos());
  }
  // No child was hit, so the answer is this object itself or, outside its rectangle, S_FALSE with
  // an empty VARIANT.
  if (!PtInRect(&mine, at)) return S_FALSE;
  hit->vt = VT_I4;
  hit->lVal = CHILDID_SELF;
  return S_OK;
}

STDMETHODIMP AccessibleObject::accDoDefaultAction(VARIANT child) {
  if (!live()) return RPC_E_DISCONNECTED;
  AccessibleObject* object = resolve(child);
  if (!object) return E_INVALIDARG;
  // The tests go from lasting to passing reasons: a control without an action answers
  // DISP_E_MEMBERNOTFOUND even when disabled, and E_FAIL is left for one that has an action but is
  // disabled now.
  if (object->clientArea_ || msaaDefaultAction(*object->control_).empty()) return DISP_E_MEMBERNOTFOUND;
  if (!object->control_->isEnabled()) return E_FAIL;
  // From the window's loop: a click may open a modal box, which must not hold this call.
  window_->host().activateControl(object->control_);
  // Success means that the request was passed on, not that the action has finished.
  return S_OK;
}

// Clients can read names and values but not set them through this interface.
STDMETHODIMP AccessibleObject::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
STDMETHODIMP AccessibleObject::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace skinkit
