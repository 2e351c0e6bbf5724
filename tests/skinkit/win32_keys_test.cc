// The keys the Win32 backend hands a window, as the GTK backend does: the window's own keys,
// and those typed into the edit control over a text box (Enter ends the typing without being
// passed on, Tab ends it and moves on, Escape stays in the box). Real windows, under Wine's
// null display driver in the suites' prefix.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "skinkit/win32/win32_backend.h"

namespace skinkit {
namespace {

class RecordedEvents final : public WindowEvents {
 public:
  std::vector<Key> keys;
  void onMouseMove(Point) override {}
  void onMouseDown(Point) override {}
  void onMouseUp(Point) override {}
  void onMouseLeave() override {}
  void onWheel(Point, int) override {}
  void onKey(Key key) override { keys.push_back(key); }
  void onSysCommand(SysCommand) override {}
  void onExposed() override {}
  Control* accessibleRoot() override { return nullptr; }
  void activateControl(Control*) override {}
  void focusControl(Control*) override {}
};

struct EntrySearch {
  HWND owner, found;
};

// Called by the system: stdcall on i686, which a lambda is not.
BOOL CALLBACK findOwnedEdit(HWND window, LPARAM data) {
  auto* s = reinterpret_cast<EntrySearch*>(data);
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  if (GetWindow(window, GW_OWNER) != s->owner || lstrcmpiW(name, L"EDIT") != 0) return TRUE;
  s->found = window;
  return FALSE;
}

// The edit control the backend put over the text box: the window's one owned popup of class EDIT.
HWND entryOf(HWND owner) {
  EntrySearch search{owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), findOwnedEdit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class Win32KeysTest : public testing::Test {
 protected:
  void SetUp() override {
    backend.create("keys", {100, 100, 400, 300}, nullptr, false);
    ASSERT_NE(backend.window(), nullptr);
    backend.show(true);
  }
  void openEntry() {
    committed.reset();
    backend.beginTextEntry({10, 10, 210, 34}, "C:\\Programs", false, 0,
                           [this](std::string text) { committed = std::move(text); });
  }

  RecordedEvents events;
  Win32Backend backend{events};
  std::optional<std::string> committed;
};

TEST_F(Win32KeysTest, TheWindowsKeysReachTheWindow) {
  const struct {
    WPARAM virtualKey;
    Key key;
  } cases[] = {{VK_TAB, Key::Tab},   {VK_RETURN, Key::Return}, {VK_SPACE, Key::Space}, {VK_ESCAPE, Key::Escape},
               {VK_DOWN, Key::Down}, {VK_LEFT, Key::Left},     {'A', Key::Other}};
  for (const auto& c : cases) {
    events.keys.clear();
    SendMessageW(backend.window(), WM_KEYDOWN, c.virtualKey, 1);
    EXPECT_EQ(events.keys, std::vector<Key>{c.key}) << c.virtualKey;
  }
}

TEST_F(Win32KeysTest, KeysInTheTextBoxAsInGtk) {
  const struct {
    const char* name;
    WPARAM virtualKey;
    bool endsTyping;
    std::vector<Key> passedOn;
  } cases[] = {
      {"Enter", VK_RETURN, true, {}},
      {"Tab", VK_TAB, true, {Key::Tab}},
      {"Escape", VK_ESCAPE, false, {}},
      {"a letter", 'A', false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    openEntry();
    HWND entry = entryOf(backend.window());
    ASSERT_NE(entry, nullptr);
    events.keys.clear();
    SendMessageW(entry, WM_KEYDOWN, c.virtualKey, 1);
    EXPECT_EQ(committed.has_value(), c.endsTyping);
    if (c.endsTyping) {
      EXPECT_EQ(*committed, "C:\\Programs");
    }
    EXPECT_EQ(events.keys, c.passedOn);
    EXPECT_EQ(entryOf(backend.window()) != nullptr, !c.endsTyping);
    backend.endTextEntry();
  }
}

}  // namespace
}  // namespace skinkit
