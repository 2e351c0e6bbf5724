// One exposed control of a window, or the window's client area itself, as an IAccessible
// written by hand: role, name, states, value and default action come from skinkit/accessible.h,
// places from the control's position on the screen, actions go to the window through
// WindowEvents (from its loop). A client may hold an object longer than its control lives:
// retire() cuts it loose and every call then answers RPC_E_DISCONNECTED.
// Window thread only (the window's apartment).
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <memory>
#include <string>
#include <vector>

#include "skinkit/accessible.h"

namespace skinkit {

class AccessibleWindow;

// What an object showed when last brought up to date, to tell what changed.
struct AccessibleSnapshot {
  AccessibleRole role = AccessibleRole::None;
  std::string name;
  AccessibleStates states;
  std::string value;
};

class AccessibleObject final : public IAccessible {
 public:
  // `control` nullptr: the window's client area, whose children are the window's top controls.
  AccessibleObject(AccessibleWindow& window, Control* control, LONG uniqueId);
  AccessibleObject(const AccessibleObject&) = delete;
  AccessibleObject& operator=(const AccessibleObject&) = delete;

  Control* control() const { return control_; }
  bool isClientArea() const { return clientArea_; }
  // Negative, unique in the window: the child id its events carry.
  LONG uniqueId() const { return uniqueId_; }
  void retire();

  // As last brought up to date (AccessibleWindow::sync).
  bool seen = false;
  AccessibleSnapshot snapshot;
  std::vector<LONG> seenChildren;

  // IUnknown
  STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
  STDMETHODIMP_(ULONG) AddRef() override;
  STDMETHODIMP_(ULONG) Release() override;
  // IDispatch: no type information; clients call the vtable (in-process or marshalled).
  STDMETHODIMP GetTypeInfoCount(UINT* count) override;
  STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;
  // IAccessible
  STDMETHODIMP get_accParent(IDispatch** parent) override;
  STDMETHODIMP get_accChildCount(long* count) override;
  STDMETHODIMP get_accChild(VARIANT child, IDispatch** out) override;
  STDMETHODIMP get_accName(VARIANT child, BSTR* name) override;
  STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override;
  STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override;
  STDMETHODIMP get_accRole(VARIANT child, VARIANT* role) override;
  STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override;
  STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override;
  STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  STDMETHODIMP get_accFocus(VARIANT* focused) override;
  STDMETHODIMP get_accSelection(VARIANT* selected) override;
  STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override;
  STDMETHODIMP accSelect(long flags, VARIANT child) override;
  STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override;
  STDMETHODIMP accHitTest(long x, long y, VARIANT* hit) override;
  STDMETHODIMP accDoDefaultAction(VARIANT child) override;
  STDMETHODIMP put_accName(VARIANT child, BSTR name) override;
  STDMETHODIMP put_accValue(VARIANT child, BSTR value) override;

 private:
  ~AccessibleObject() = default;
  // The object a call's child id names: this one, a child by its 1-based index, or (asked of
  // the client area) any object of the window by its unique id; nullptr when none.
  AccessibleObject* resolve(const VARIANT& child);
  bool live() const { return window_ != nullptr && (clientArea_ || control_ != nullptr); }
  std::vector<AccessibleObject*> children();

  LONG refs_ = 1;
  AccessibleWindow* window_;
  Control* control_;
  const bool clientArea_;
  const LONG uniqueId_;
};

// Holds one reference.
struct ReleaseAccessible {
  void operator()(AccessibleObject* object) const { object->Release(); }
};
using AccessibleObjectRef = std::unique_ptr<AccessibleObject, ReleaseAccessible>;

// The words an object is described by, as MSAA expects them.
LONG msaaRole(AccessibleRole role);
LONG msaaStates(AccessibleRole role, const AccessibleStates& states);
// "Press", "Check", "Uncheck", "Jump", "Open"; empty when the control has no action.
std::wstring msaaDefaultAction(const Control& control);

}  // namespace skinkit
