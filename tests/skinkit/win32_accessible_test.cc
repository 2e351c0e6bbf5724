// The IAccessible tree the Win32 backend serves for WM_GETOBJECT, asked as a client asks
// (AccessibleObjectFromWindow, AccessibleChildren, AccessibleObjectFromEvent), over the sample
// skin in a real window under Wine: roles, names, states and values; changes announced with a
// child id that finds the object again; default actions that click from the window's loop;
// places and hit tests on the screen; an object whose control is gone answers disconnected.
#include <windows.h>
#include <oleacc.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/win/com_ptr.h"
#include "sample_windows.h"
#include "skinkit/container.h"
#include "skinkit/controls/combo.h"
#include "skinkit/controls/progress.h"
#include "skinkit/win32/win32_backend.h"
#include "skinkit/win32/wide_text.h"

namespace {

using platform::win::ComPtr;
using platform::win::Variant;
using namespace skinkit;

// Holds what one object answered at one moment. A failed read does not stop the test here: it
// shows up as -1 in the numbers or as an empty string, and the later comparison catches it.
struct Seen {
  long role = 0;
  long state = 0;
  std::string value, action;
};

// The getter is passed as a member pointer, so one body reads name, value and default action
// alike. S_FALSE, which means the object has no such text, also gives an empty string, so a caller
// cannot tell "none" from "failed".
std::string text(IAccessible* object, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
  BSTR out = nullptr;
  Variant self(CHILDID_SELF);
  if ((object->*get)(self.value, &out) != S_OK || !out) return {};
  // A BSTR carries its own length, which SysStringLen reads. The caller of the getter owns the
  // string and has to free it.
  std::string utf8 = utf8Text(std::wstring(out, SysStringLen(out)));
  SysFreeString(out);
  return utf8;
}

// Gives -1 when the call fails or the answer is not a VT_I4, for instance a role delivered as a
// string.
long number(IAccessible* object, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*)) {
  Variant self(CHILDID_SELF), out;
  return SUCCEEDED((object->*get)(self.value, &out.value)) && out.value.vt == VT_I4 ? out.value.lVal : -1;
}

Seen describe(IAccessible* object) {
  return {number(object, &IAccessible::get_accRole), number(object, &IAccessible::get_accState),
          text(object, &IAccessible::get_accValue), text(object, &IAccessible::get_accDefaultAction)};
}

// A reference of its own to an object a VARIANT or a walk handed over.
ComPtr<IAccessible> hold(IDispatch* dispatch) {
  // QueryInterface adds a reference for the ComPtr, so the VARIANT or pointer it came from can be
  // released afterwards. A null dispatch gives an empty pointer.
  ComPtr<IAccessible> object;
  if (dispatch) dispatch->QueryInterface(__uuidof(IAccessible), object.outVoid());
  return object;
}

// Every object under `parent` with its name, as AccessibleChildren walks them.
void collect(IAccessible* parent, std::vector<std::pair<std::string, ComPtr<IAccessible>>>& all) {
  long count = 0;
  parent->get_accChildCount(&count);
  std::vector<VARIANT> children(static_cast<std::size_t>(count));
  long got = 0;
  if (count <= 0 || FAILED(AccessibleChildren(parent, 0, count, children.data(), &got))) return;
  // Only the first `got` entries were filled in, which may be fewer than `count`. Children that
  // are plain ids and not objects of their own are passed over.
  for (long i = 0; i < got; ++i) {
    VARIANT& child = children[static_cast<std::size_t>(i)];
    if (child.vt == VT_DISPATCH) {
      ComPtr<IAccessible> object = hold(child.pdispVal);
      if (object.get()) {
        // Descendants go into the list before their parent, so in a search for the first match a
        // nested object wins over the one around it.
        collect(object.get(), all);
        // std::move is only a cast here; the pointer is emptied inside emplace_back, after the
        // name has been read through object.get().
        all.emplace_back(text(object.get(), &IAccessible::get_accName), std::move(object));
      }
    }
    // Drops the reference AccessibleChildren handed over. The stored object lives on through the
    // one hold() took.
    VariantClear(&child);
  }
}

// What the window announced, in order: the event and what its child id finds.
struct Announcement {
  DWORD event;
  std::string name;
  Seen seen;
};
// A global because a WinEvent callback is given no pointer of the caller's. It outlives each test,
// so the fixture clears it.
std::vector<Announcement> announced;

// Runs on the thread that set the hook, while that thread pumps messages, so the list needs no
// lock. Events about other parts of the window, or about the client area as a whole, are skipped.
// The object is described as it is on delivery, which can be later than the change itself.
void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD) {
  if (objectId != OBJID_CLIENT || childId == CHILDID_SELF) return;
  ComPtr<IAccessible> object;
  Variant child;
  if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(objectId), static_cast<DWORD>(childId),
                                       object.out(), &child.value)))
    return;
  announced.push_back({event, text(object.get(), &IAccessible::get_accName), describe(object.get())});
}

// Keeps COM initialised on the test's thread for as long as the fixture lives.
class ComApartment {
 public:
  ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  ~ComApartment() { CoUninitialize(); }
};

class Win32AccessibleTest : public testing::Test {
 protected:
  Win32AccessibleTest() : app(Backend::Win32), window(app, "Main.xml") {
    skinkit_test::addSampleSkin(app);
    window.create(nullptr, "Sample");
    window.show();
    SetFocus(hwnd());
    settle();
    announced.clear();
  }
  HWND hwnd() { return static_cast<Win32Backend*>(window.backend())->window(); }
  // Paints and runs what is queued.
  void settle() {
    // Painting comes first, so that work it queues can run in the same call.
    window.paintNow();
    app.loop().runPending();
  }
  ComPtr<IAccessible> client() {
    ComPtr<IAccessible> object;
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value. On
    // failure the pointer may be empty, so callers that go on using it check it.
    EXPECT_EQ(AccessibleObjectFromWindow(hwnd(), static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                         object.outVoid()),
              S_OK);
    return object;
  }
  std::vector<std::pair<std::string, ComPtr<IAccessible>>> all() {
    std::vector<std::pair<std::string, ComPtr<IAccessible>>> list;
    ComPtr<IAccessible> root = client();
    if (root.get()) collect(root.get(), list);
    return list;
  }
  // The first object of each name.
  std::map<std::string, ComPtr<IAccessible>> objects() {
    std::map<std::string, ComPtr<IAccessible>> byName;
    // emplace leaves an existing entry alone, so of several objects with one name the first in the
    // walk stays. Objects without a name share the single entry "".
    for (auto& [name, object] : all()) byName.emplace(name, std::move(object));
    return byName;
  }
  void showPage1() {
    window.find<TabLayout>("pages")->selectItem(1);
    settle();
  }

  // Declared first, so COM is initialised before the application and window are built and shut
  // down only after both are destroyed.
  ComApartment apartment;
  Application app;
  skinkit_test::RecordingWindow window;
};

TEST_F(Win32AccessibleTest, EachPageShowsItsControlsWithRolesStatesAndValues) {
  ComPtr<IAccessible> root = client();
  ASSERT_TRUE(root.get());
  EXPECT_EQ(describe(root.get()).role, ROLE_SYSTEM_CLIENT);
  EXPECT_EQ(text(root.get(), &IAccessible::get_accName), "Sample");

  // By name, or by role for those the sample gives no words of their own.
  const struct {
    int page;  // -1: on both
    const char* name;
    long role;
    long state;  // of the watched bits below, exactly these
    const char* value;
    const char* action;
  } cases[] = {
      {-1, "Sample", ROLE_SYSTEM_STATICTEXT, 0, "", ""},
      {0, "OK", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE, "", "Press"},
      {0, "No", ROLE_SYSTEM_PUSHBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE, "", "Press"},
      {0, "Read the licence", ROLE_SYSTEM_LINK, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED, "", "Jump"},
      {0, nullptr, ROLE_SYSTEM_CHECKBUTTON, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_CHECKED, "", "Uncheck"},
      {1, nullptr, ROLE_SYSTEM_COMBOBOX, STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_HASPOPUP, "Gamma", "Open"},
      {1, nullptr, ROLE_SYSTEM_PROGRESSBAR, 0, "30%", ""},
      {1, nullptr, ROLE_SYSTEM_TEXT, STATE_SYSTEM_FOCUSABLE, "/opt/corvane", "Edit"},
  };
  // Bits outside this mask are ignored. A focused OK button reports 0x100004 (focusable and
  // focused), and the mask leaves 0x100000, which matches its case. Invisible and read-only are
  // watched though no case lists them, so either one appearing fails the comparison.
  const long watched = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_LINKED | STATE_SYSTEM_HASPOPUP |
                       STATE_SYSTEM_CHECKED | STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_READONLY;
  for (int page : {0, 1}) {
    if (page == 1) {
      // Index 2 counts from zero, so the third entry is chosen, and the combo case expects its
      // text "Gamma" as the value.
      window.find<Combo>("combo")->selectItem(2, false, false);
      showPage1();
    }
    std::vector<std::pair<std::string, ComPtr<IAccessible>>> list = all();
    // Both maps borrow raw pointers from `list`, which must outlive them. The first object of a
    // name or role is kept.
    std::map<std::string, IAccessible*> byName;
    std::map<long, IAccessible*> byRole;
    for (auto& [name, object] : list) {
      byName.emplace(name, object.get());
      byRole.emplace(describe(object.get()).role, object.get());
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name ? c.name : "role ") + std::to_string(c.role) + " on page " + std::to_string(page));
      IAccessible* object = nullptr;
      if (c.name && byName.count(c.name)) object = byName[c.name];
      if (!c.name && byRole.count(c.role)) object = byRole[c.role];
      // The lookup ran before this check, so a case belonging to the other page proves that its
      // name or role is absent, not merely that it was skipped.
      if (c.page != -1 && c.page != page) {
        EXPECT_EQ(object, nullptr) << "a control of the hidden page is in the tree";
        continue;
      }
      ASSERT_NE(object, nullptr);
      const Seen seen = describe(object);
      EXPECT_EQ(seen.role, c.role);
      EXPECT_EQ(seen.state & watched, c.state);
      EXPECT_EQ(seen.value, c.value);
      EXPECT_EQ(seen.action, c.action);
    }
  }
}

TEST_F(Win32AccessibleTest, ChangesAreAnnouncedWithAnIdThatFindsTheObject) {
  // Limited to this process, on any of its threads. Out-of-context events are queued to this
  // thread and reach onEvent only while it handles messages.
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, onEvent, GetCurrentProcessId(), 0,
                                       WINEVENT_OUTOFCONTEXT);
  ASSERT_TRUE(hook);
  client();  // a client asked: from now on changes count
  // Announcements come a little after the paint: waits for the one asked for.
  auto hear = [this](DWORD event, long role) -> const Announcement* {
    const DWORD deadline = GetTickCount() + 10000;  // margin for a busy machine; 100 ms expected
    while (GetTickCount() < deadline) {
      for (const Announcement& a : announced) {
        // Points into the vector, so it is good only until the next event is appended. Callers
        // read it before pumping messages again.
        if (a.event == event && a.seen.role == role) return &a;
      }
      app.loop().runPending();
      // Sleeps until a message arrives or 20 ms pass, so the loop neither spins nor misses the
      // deadline by much.
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
    return nullptr;
  };
  window.find<Progress>("progress")->setValue(55);
  showPage1();
  ASSERT_TRUE(hear(EVENT_OBJECT_SHOW, ROLE_SYSTEM_PROGRESSBAR)) << "the page's progress bar was not announced";
  window.find<Progress>("progress")->setValue(70);
  settle();
  // hear() returns the earliest match, so a value change described as 55% would be found here and
  // fail the check below.
  const Announcement* value = hear(EVENT_OBJECT_VALUECHANGE, ROLE_SYSTEM_PROGRESSBAR);
  ASSERT_TRUE(value) << "no value change of the progress bar";
  EXPECT_EQ(value->seen.value, "70%");

  // A client moves the focus as a reader's user would.
  IAccessible* floating = objects()["Float"].get();
  ASSERT_TRUE(floating);
  floating->AddRef();
  Variant self(CHILDID_SELF);
  EXPECT_EQ(floating->accSelect(SELFLAG_TAKEFOCUS, self.value), S_OK);
  floating->Release();
  settle();
  const Announcement* focus = hear(EVENT_OBJECT_FOCUS, ROLE_SYSTEM_PUSHBUTTON);
  // With the hook gone nothing more is appended to the list while `focus` points into it.
  UnhookWinEvent(hook);
  ASSERT_TRUE(focus) << "no focus announced";
  EXPECT_EQ(focus->name, "Float");
  EXPECT_TRUE(focus->seen.state & STATE_SYSTEM_FOCUSED);

  // The client area names the focused object too.
  ComPtr<IAccessible> root = client();
  Variant focused;
  ASSERT_EQ(root->get_accFocus(&focused.value), S_OK);
  ASSERT_EQ(focused.value.vt, VT_DISPATCH);
  EXPECT_EQ(text(hold(focused.value.pdispVal).get(), &IAccessible::get_accName), "Float");
}

TEST_F(Win32AccessibleTest, DefaultActionsClickFromTheWindowsLoop) {
  std::map<std::string, ComPtr<IAccessible>> byName = objects();
  Variant self(CHILDID_SELF);
  ASSERT_EQ(byName["OK"]->accDoDefaultAction(self.value), S_OK);
  EXPECT_TRUE(window.clicks.empty()) << "the click must not run inside the client's call";
  // The disabled button still names "Press" as its action, but carrying it out is refused at once.
  // The client area has no default action at all, hence the different code on the next line.
  EXPECT_EQ(byName["No"]->accDoDefaultAction(self.value), E_FAIL);  // disabled
  EXPECT_EQ(client()->accDoDefaultAction(self.value), DISP_E_MEMBERNOTFOUND);
  settle();
  // Exactly one entry: the queued click ran once, and the refused call on the disabled button left
  // nothing behind.
  EXPECT_EQ(window.clicks, std::vector<std::string>{"ok_btn"});
}

TEST_F(Win32AccessibleTest, PlacesHitTestsAndNeighboursOnTheScreen) {
  std::map<std::string, ComPtr<IAccessible>> byName = objects();
  IAccessible* ok = byName["OK"].get();
  ASSERT_TRUE(ok);
  Variant self(CHILDID_SELF);
  long left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(ok->accLocation(&left, &top, &width, &height, self.value), S_OK);
  POINT origin{0, 0};
  // accLocation answers in screen coordinates and pos() in the window's own, so the client area's
  // origin is added. With the origin at 100, a control at 12 is expected at 112. No scale factor
  // is applied to either side.
  ClientToScreen(hwnd(), &origin);
  const Rect pos = window.findControl("ok_btn")->pos();
  EXPECT_EQ(left, origin.x + pos.left);
  EXPECT_EQ(top, origin.y + pos.top);
  EXPECT_EQ(width, pos.width());
  EXPECT_EQ(height, pos.height());

  Variant hit;
  ASSERT_EQ(client()->accHitTest(left + width / 2, top + height / 2, &hit.value), S_OK);
  ASSERT_EQ(hit.value.vt, VT_DISPATCH);
  EXPECT_EQ(text(hold(hit.value.pdispVal).get(), &IAccessible::get_accName), "OK");

  Variant next;
  ASSERT_EQ(ok->accNavigate(NAVDIR_NEXT, self.value, &next.value), S_OK);
  ASSERT_EQ(next.value.vt, VT_DISPATCH);
  EXPECT_EQ(text(hold(next.value.pdispVal).get(), &IAccessible::get_accName), "No");

  IDispatch* parent = nullptr;
  ASSERT_EQ(ok->get_accParent(&parent), S_OK);
  ComPtr<IAccessible> page = hold(parent);
  // get_accParent gave a reference the caller must release. That is possible here because hold()
  // has already taken its own.
  parent->Release();
  EXPECT_EQ(describe(page.get()).role, ROLE_SYSTEM_PROPERTYPAGE);
}

TEST_F(Win32AccessibleTest, AnObjectWhoseControlWentAnswersDisconnected) {
  // Moves the reference out of the temporary map, which would otherwise release it at the end of
  // the statement.
  ComPtr<IAccessible> floating = std::move(objects()["Float"]);
  ASSERT_TRUE(floating.get());
  Control* control = window.findControl("float_btn");
  // remove() hands ownership to the caller, so reset() destroys the control and `control` must not
  // be used after it. The accessible object stays alive through the test's reference and has to
  // notice that its control is gone.
  std::unique_ptr<Control> gone = control->parent()->remove(control);
  gone.reset();
  settle();
  Variant self(CHILDID_SELF);
  BSTR name = nullptr;
  EXPECT_EQ(floating->get_accName(self.value, &name), RPC_E_DISCONNECTED);
  EXPECT_EQ(floating->accDoDefaultAction(self.value), RPC_E_DISCONNECTED);
  // A fresh walk of the tree no longer meets the object, even though the test still holds it.
  EXPECT_EQ(objects().count("Float"), 0u);
}

}  // namespace
