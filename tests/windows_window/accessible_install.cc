// Installs through the installer's IAccessible objects alone, as a screen reader user would on
// Windows: finds the window, walks its client area through AccessibleObjectFromWindow, checks
// roles, names, states and values on each page (install, licence, settings, the cancel
// question, running, finished) and presses controls by their default action, never by place
// or key. A WinEvent hook listens to what the window announces (focus, states, values).
//   accessible_install.exe INSTALL SETTINGS START CLOSE NO
// (the names of Install now, Settings, Start, the close button and the question's No).
// Prints the tree and each step; exit 0 once Start was pressed, 1 on a failure with its reason.
//   accessible_install.exe focus TITLE EXPECTED [ring]
// For an install by keys: waits until the focus of the window of that title is on EXPECTED
// ("push button \"Settings\"", "check button \"...\" checked") and, with "ring", until a
// focus mark stands out on the screen around it; exit 0, or 1 with what was seen.
#include <windows.h>
#include <oleacc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/win/com_ptr.h"

namespace {

using platform::win::ComPtr;
using platform::win::Variant;
using Clock = std::chrono::steady_clock;

constexpr wchar_t kWindowClass[] = L"WayloftSkinWindow";

std::string utf8(const wchar_t* text, int length = -1) {
  if (!text) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  if (length < 0 && !out.empty()) out.pop_back();
  return out;
}

// A text property of an object, "" when it has none.
std::string textOf(IAccessible* object, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
  BSTR text = nullptr;
  const Variant self(CHILDID_SELF);
  if (FAILED((object->*get)(self.value, &text)) || !text) return {};
  std::string out = utf8(text, static_cast<int>(SysStringLen(text)));
  SysFreeString(text);
  return out;
}

long numberOf(IAccessible* object, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*)) {
  Variant out;
  const Variant self(CHILDID_SELF);
  if (FAILED((object->*get)(self.value, &out.value)) || out.value.vt != VT_I4) return -1;
  return out.value.lVal;
}

struct Node {
  ComPtr<IAccessible> object;
  long role = 0;
  long state = 0;
  std::string name, value, action;
  int depth = 0;
  bool showing() const { return !(state & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)); }
  // Another node for the same object, with its own reference.
  Node share() const {
    Node copy;
    object->AddRef();
    *copy.object.out() = object.get();
    copy.role = role;
    copy.state = state;
    copy.name = name;
    copy.value = value;
    copy.action = action;
    copy.depth = depth;
    return copy;
  }
};

std::string roleText(long role) {
  wchar_t text[64] = {};
  GetRoleTextW(static_cast<DWORD>(role), text, 64);
  return utf8(text);
}

void describe(Node& node) {
  node.role = numberOf(node.object.get(), &IAccessible::get_accRole);
  node.state = numberOf(node.object.get(), &IAccessible::get_accState);
  node.name = textOf(node.object.get(), &IAccessible::get_accName);
  node.value = textOf(node.object.get(), &IAccessible::get_accValue);
  node.action = textOf(node.object.get(), &IAccessible::get_accDefaultAction);
}

// Every object under `parent`, depth first, through AccessibleChildren as clients walk.
void collect(IAccessible* parent, int depth, std::vector<Node>& nodes) {
  long count = 0;
  if (FAILED(parent->get_accChildCount(&count)) || count <= 0) return;
  std::vector<VARIANT> children(static_cast<std::size_t>(count));
  long got = 0;
  if (FAILED(AccessibleChildren(parent, 0, count, children.data(), &got))) return;
  for (long i = 0; i < got; ++i) {
    VARIANT& child = children[static_cast<std::size_t>(i)];
    if (child.vt == VT_DISPATCH && child.pdispVal) {
      Node node;
      node.depth = depth;
      if (SUCCEEDED(child.pdispVal->QueryInterface(__uuidof(IAccessible), node.object.outVoid()))) {
        describe(node);
        IAccessible* inner = node.object.get();
        nodes.push_back(std::move(node));
        collect(inner, depth + 1, nodes);
      }
    }
    VariantClear(&child);
  }
}

HWND windowNamed(const wchar_t* title) {
  HWND window = FindWindowW(kWindowClass, title);
  return window && IsWindowVisible(window) ? window : nullptr;
}

// The client area of a window: the object the installer serves for WM_GETOBJECT.
std::optional<Node> clientOf(HWND window) {
  Node root;
  if (!window || FAILED(AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                                   root.object.outVoid())))
    return std::nullopt;
  describe(root);
  return root;
}

std::vector<Node> tree(HWND window) {
  std::vector<Node> nodes;
  if (std::optional<Node> root = clientOf(window)) collect(root->object.get(), 0, nodes);
  return nodes;
}

void print(const std::vector<Node>& nodes) {
  for (const Node& n : nodes) {
    const std::string value = n.value.size() > 60 ? n.value.substr(0, 60) + "..." : n.value;
    std::printf("  %*s%s \"%s\"%s%s%s%s%s%s\n", n.depth * 2, "", roleText(n.role).c_str(), n.name.c_str(),
                value.empty() ? "" : " value=", value.c_str(), (n.state & STATE_SYSTEM_CHECKED) ? " checked" : "",
                (n.state & STATE_SYSTEM_UNAVAILABLE) ? " unavailable" : "", (n.state & STATE_SYSTEM_FOCUSED) ? " focused" : "",
                n.showing() ? "" : " offscreen");
  }
  std::fflush(stdout);
}

const Clock::time_point started = Clock::now();
double secondsSinceStart() { return std::chrono::duration<double>(Clock::now() - started).count(); }

// --- what the window announces

struct Heard {
  std::vector<DWORD> events;       // from the main window's and the boxes' objects
  int valueChanges = 0;            // of the progress bar
  std::set<std::string> values;    // the progress bar's values when the hook asked
  std::set<std::string> focused;   // the names of objects that announced the focus
} heard;

void CALLBACK onEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD, DWORD) {
  wchar_t className[64] = {};
  if (!window || !GetClassNameW(window, className, 64) || lstrcmpW(className, kWindowClass) != 0) return;
  heard.events.push_back(event);
  if (event != EVENT_OBJECT_VALUECHANGE && event != EVENT_OBJECT_FOCUS) return;
  ComPtr<IAccessible> object;
  Variant child;
  if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(objectId), static_cast<DWORD>(childId),
                                       object.out(), &child.value)))
    return;
  if (child.value.vt == VT_I4 && child.value.lVal != CHILDID_SELF) return;  // always whole objects here
  Node node;
  *node.object.out() = object.get();
  object.get()->AddRef();
  describe(node);
  if (event == EVENT_OBJECT_FOCUS) heard.focused.insert(node.name);
  else if (node.role == ROLE_SYSTEM_PROGRESSBAR) {
    ++heard.valueChanges;
    heard.values.insert(node.value);
  }
}

bool heardEvent(DWORD event) {
  for (DWORD e : heard.events) {
    if (e == event) return true;
  }
  return false;
}

// Runs the queue (the hook's events arrive through it) for a while.
void pump(int milliseconds) {
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

// Asks until `ready` holds or `seconds` pass.
bool waitFor(int seconds, const std::function<bool()>& ready) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < end) {
    if (ready()) return true;
    pump(200);
  }
  return ready();
}

std::optional<Node> findIn(const std::vector<Node>& nodes, long role, const std::string& name) {
  for (const Node& n : nodes) {
    if (n.role == role && (name.empty() || n.name == name) && n.showing()) return n.share();
  }
  return std::nullopt;
}

// A shown object of that role (and name, when given) in the window, once it is there.
// The first shown object of `role` (and `name`, when given) under `parent`, asking each object
// only what the search needs: every question crosses to the installer's process, and a whole
// walk takes seconds on a busy machine.
std::optional<Node> search(IAccessible* parent, long role, const std::string& name) {
  long count = 0;
  if (FAILED(parent->get_accChildCount(&count)) || count <= 0) return std::nullopt;
  std::vector<VARIANT> children(static_cast<std::size_t>(count));
  struct Cleared {
    std::vector<VARIANT>& list;
    ~Cleared() {
      for (VARIANT& v : list) VariantClear(&v);
    }
  } cleared{children};
  long got = 0;
  if (FAILED(AccessibleChildren(parent, 0, count, children.data(), &got))) return std::nullopt;
  for (long i = 0; i < got; ++i) {
    VARIANT& child = children[static_cast<std::size_t>(i)];
    Node node;
    if (child.vt != VT_DISPATCH || !child.pdispVal ||
        FAILED(child.pdispVal->QueryInterface(__uuidof(IAccessible), node.object.outVoid())))
      continue;
    if (numberOf(node.object.get(), &IAccessible::get_accRole) == role) {
      describe(node);
      if (node.showing() && (name.empty() || node.name == name)) return node;
    }
    if (std::optional<Node> found = search(node.object.get(), role, name)) return found;
  }
  return std::nullopt;
}

std::optional<Node> find(const wchar_t* title, long role, const std::string& name, int seconds) {
  const auto end = Clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    std::optional<Node> root = clientOf(windowNamed(title));
    if (std::optional<Node> found = root ? search(root->object.get(), role, name) : std::nullopt) return found;
    if (Clock::now() >= end) return std::nullopt;
    pump(200);
  }
}

int failed(const std::string& why) {
  std::printf("accessible: %s, at %.1f s\n", why.c_str(), secondsSinceStart());
  std::fflush(stdout);
  return 1;
}

bool press(const Node& node) {
  const Variant self(CHILDID_SELF);
  const bool done = SUCCEEDED(node.object->accDoDefaultAction(self.value));
  std::printf("accessible: %s \"%s\" (%s)%s, at %.1f s\n", node.action.c_str(), node.name.c_str(),
              roleText(node.role).c_str(), done ? "" : " refused", secondsSinceStart());
  std::fflush(stdout);
  return done;
}

// Shown controls a reader could not name.
std::vector<std::string> unnamed(const std::vector<Node>& nodes) {
  std::vector<std::string> missing;
  for (const Node& n : nodes) {
    if (n.showing() && n.name.empty()) missing.push_back(roleText(n.role));
  }
  return missing;
}

bool stateOf(const wchar_t* title, long role, const std::string& name, long mask, bool set) {
  for (const Node& n : tree(windowNamed(title))) {
    if (n.role == role && (name.empty() || n.name == name)) return ((n.state & mask) != 0) == set;
  }
  return false;
}

struct Names {
  std::string install, settings, start, close, no;
};

int consentTurnsInstallOff(const Names& names) {
  std::optional<Node> consent = find(L"Wayloft", ROLE_SYSTEM_CHECKBUTTON, "", 5);
  if (!consent || !(consent->state & STATE_SYSTEM_CHECKED)) return failed("the licence consent is not a checked check box");
  const std::string& box = consent->name;
  heard.events.clear();
  if (!press(*consent)) return 1;
  if (!waitFor(10, [&] {
        return stateOf(L"Wayloft", ROLE_SYSTEM_CHECKBUTTON, box, STATE_SYSTEM_CHECKED, false) &&
               stateOf(L"Wayloft", ROLE_SYSTEM_PUSHBUTTON, names.install, STATE_SYSTEM_UNAVAILABLE, true);
      }))
    return failed("unticking the consent did not make Install now unavailable");
  if (!waitFor(5, [] { return heardEvent(EVENT_OBJECT_STATECHANGE); }))
    return failed("no state change was announced for the consent");
  std::optional<Node> again = find(L"Wayloft", ROLE_SYSTEM_CHECKBUTTON, box, 5);
  if (!again || again->action != "Check" || !press(*again)) return failed("the consent offers no Check");
  if (!waitFor(10, [&] { return stateOf(L"Wayloft", ROLE_SYSTEM_PUSHBUTTON, names.install, STATE_SYSTEM_UNAVAILABLE, false); }))
    return failed("ticking the consent again did not make Install now available");
  return 0;
}

// The fold-out panels: the licence behind the link, the language list and the folder box behind Settings.
int panelsShowTheirControls(const Names& names) {
  std::optional<Node> link = find(L"Wayloft", ROLE_SYSTEM_LINK, "", 5);
  if (!link || !press(*link)) return failed("no link to the licence");
  std::optional<Node> licence = find(L"Wayloft", ROLE_SYSTEM_TEXT, "", 10);
  std::printf("accessible: licence panel:\n");
  print(tree(windowNamed(L"Wayloft")));
  if (!licence || !(licence->state & STATE_SYSTEM_READONLY) || licence->value.empty())
    return failed("the licence link showed no read-only text");
  std::printf("accessible: the licence reads %zu bytes\n", licence->value.size());
  std::optional<Node> settings = find(L"Wayloft", ROLE_SYSTEM_PUSHBUTTON, names.settings, 5);
  if (!settings || !press(*settings)) return failed("no push button named " + names.settings);
  std::optional<Node> languages = find(L"Wayloft", ROLE_SYSTEM_COMBOBOX, "", 10);
  if (!languages || languages->value != "English" || languages->name.empty())
    return failed("the settings show no named language list with English chosen");
  std::optional<Node> folder = find(L"Wayloft", ROLE_SYSTEM_TEXT, "", 5);
  if (!folder || folder->name.empty() || folder->value.find("Corvane") == std::string::npos ||
      (folder->state & STATE_SYSTEM_READONLY))
    return failed("the settings show no named folder box holding the install folder");
  std::printf("accessible: settings: %s \"%s\" = %s, %s \"%s\" = %s\n", roleText(languages->role).c_str(),
              languages->name.c_str(), languages->value.c_str(), roleText(folder->role).c_str(), folder->name.c_str(),
              folder->value.c_str());
  print(tree(windowNamed(L"Wayloft")));
  if (!press(*settings)) return 1;
  if (!waitFor(10, [] { return !findIn(tree(windowNamed(L"Wayloft")), ROLE_SYSTEM_COMBOBOX, "").has_value(); }))
    return failed("Settings pressed again did not fold the panel");
  return 0;
}

// Close before the run: a dialog with its question and named buttons; No keeps the window.
int closingAsksFirst(const Names& names) {
  std::optional<Node> close = find(L"Wayloft", ROLE_SYSTEM_PUSHBUTTON, names.close, 30);
  if (!close || !press(*close)) return failed("no push button named " + names.close);
  std::optional<Node> no = find(L"MSGUIDemo", ROLE_SYSTEM_PUSHBUTTON, names.no, 30);
  if (!no) return failed("no question box with a push button named " + names.no);
  std::optional<Node> box = clientOf(windowNamed(L"MSGUIDemo"));
  if (!box || box->role != ROLE_SYSTEM_DIALOG) return failed("the question box is not a dialog");
  const std::vector<Node> inside = tree(windowNamed(L"MSGUIDemo"));
  std::printf("accessible: question box:\n");
  print(inside);
  if (!unnamed(inside).empty()) return failed("controls of the question box without a name");
  if (!findIn(inside, ROLE_SYSTEM_STATICTEXT, "")) return failed("the question box has no text");
  if (!waitFor(5, [] { return heardEvent(EVENT_SYSTEM_DIALOGSTART); })) return failed("the box was not announced");
  if (!press(*no)) return 1;
  if (!waitFor(10, [] { return windowNamed(L"MSGUIDemo") == nullptr; })) return failed("No did not close the box");
  return 0;
}

int run(const Names& names) {
  std::optional<Node> install = find(L"Wayloft", ROLE_SYSTEM_PUSHBUTTON, names.install, 90);
  if (!install) return failed("no push button named " + names.install);
  std::optional<Node> client = clientOf(windowNamed(L"Wayloft"));
  if (!client || client->role != ROLE_SYSTEM_CLIENT || client->name != "Wayloft")
    return failed("the window's client area is not named Wayloft");
  std::vector<Node> page = tree(windowNamed(L"Wayloft"));
  std::printf("accessible: install page:\n");
  print(page);
  if (std::vector<std::string> missing = unnamed(page); !missing.empty())
    return failed("controls without a name, the first a " + missing.front());
  if (int status = consentTurnsInstallOff(names)) return status;
  if (int status = panelsShowTheirControls(names)) return status;
  if (int status = closingAsksFirst(names)) return status;

  heard.events.clear();
  std::optional<Node> again = find(L"Wayloft", ROLE_SYSTEM_PUSHBUTTON, names.install, 5);
  if (!again || !press(*again)) return failed("Install now could not be pressed");
  // Judged as found: on a busy machine the run may be over before a whole walk of the page is.
  std::optional<Node> progress = find(L"Wayloft", ROLE_SYSTEM_PROGRESSBAR, "", 60);
  if (!progress) return failed("no progress bar after Install now");
  if (progress->name.empty() || progress->value.empty() || progress->value.back() != '%')
    return failed("the progress bar has no name or no percent");
  std::printf("accessible: running page, progress bar \"%s\" = %s, at %.1f s:\n", progress->name.c_str(),
              progress->value.c_str(), secondsSinceStart());
  print(tree(windowNamed(L"Wayloft")));

  std::optional<Node> start = find(L"Wayloft", ROLE_SYSTEM_PUSHBUTTON, names.start, 240);
  if (!start) return failed("no push button named " + names.start + " after the run");
  std::printf("accessible: finished page:\n");
  print(tree(windowNamed(L"Wayloft")));
  // Counted as announced: on a busy machine the hook may run late, when the bar already reads its last value.
  std::printf("accessible: progress changes announced: %d (%zu values read), focus announced on %zu controls\n",
              heard.valueChanges, heard.values.size(), heard.focused.size());
  if (heard.valueChanges < 3) return failed("the progress bar announced too few changes");
  if (heard.focused.empty()) return failed("no focus change was announced");
  return press(*start) ? 0 : 1;
}

// --- what a keyboard user meets: the focused control and the mark around it

// A screen rectangle's pixels, 0xRRGGBB, row by row, as the display shows them.
std::vector<DWORD> screenPixels(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  std::vector<DWORD> pixels;
  if (width <= 0 || height <= 0) return pixels;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    const auto* first = static_cast<const DWORD*>(bits);
    pixels.assign(first, first + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    SelectObject(memory, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  for (DWORD& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// The share of a control's four edges along which a mark stands out 1 to 3 pixels outside it
// from what lies a little further out (the rounded corners left out): the focus ring the
// window paints, whatever its colour.
int ringPercent(const RECT& control) {
  constexpr int kMargin = 7, kCorner = 8, kAway = 6;
  const RECT area{control.left - kMargin, control.top - kMargin, control.right + kMargin, control.bottom + kMargin};
  const int width = area.right - area.left, height = area.bottom - area.top;
  const std::vector<DWORD> pixels = screenPixels(area);
  if (pixels.empty()) return 0;
  auto at = [&](int x, int y) {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  };
  auto distance = [](DWORD a, DWORD b) {
    int sum = 0;
    for (int shift : {0, 8, 16}) sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
  };
  // Along one edge: (x, y) is the control's own edge pixel, (dx, dy) the way out.
  auto marked = [&](int x, int y, int dx, int dy) {
    const DWORD away = at(x + dx * kAway, y + dy * kAway);
    for (int out = 1; out <= 3; ++out) {
      if (distance(at(x + dx * out, y + dy * out), away) >= 90) return 1;
    }
    return 0;
  };
  // A small control's ring is round for most of its edge: only its middle is straight.
  const int cornerX = std::min(kCorner, (width - 2 * kMargin) / 2 - 2);
  const int cornerY = std::min(kCorner, (height - 2 * kMargin) / 2 - 2);
  int along = 0, seen = 0;
  for (int x = kMargin + cornerX; x < width - kMargin - cornerX; ++x) {
    along += 2;
    seen += marked(x, kMargin, 0, -1) + marked(x, height - kMargin - 1, 0, 1);
  }
  for (int y = kMargin + cornerY; y < height - kMargin - cornerY; ++y) {
    along += 2;
    seen += marked(kMargin, y, -1, 0) + marked(width - kMargin - 1, y, 1, 0);
  }
  return along ? seen * 100 / along : 0;
}

// "push button \"Settings\"", "check button \"...\" checked", with " unavailable" when it is.
std::string focusText(const Node& n) {
  return roleText(n.role) + " \"" + n.name + "\"" + ((n.state & STATE_SYSTEM_CHECKED) ? " checked" : "") +
         ((n.state & STATE_SYSTEM_UNAVAILABLE) ? " unavailable" : "");
}

// The window's focused object as its client area names it.
std::optional<Node> focusedIn(HWND window) {
  std::optional<Node> root = clientOf(window);
  if (!root) return std::nullopt;
  Variant focused;
  if (root->object->get_accFocus(&focused.value) != S_OK || focused.value.vt != VT_DISPATCH) return std::nullopt;
  Node node;
  if (FAILED(focused.value.pdispVal->QueryInterface(__uuidof(IAccessible), node.object.outVoid()))) return std::nullopt;
  describe(node);
  return node;
}

// Waits until the window's focus is on `expected` (focusText) and, with `ring`, a focus mark
// stands out around at least three quarters of it.
int expectFocus(const wchar_t* title, const std::string& expected, bool ring) {
  std::string seen = "nothing";
  int percent = 0;
  const bool found = waitFor(10, [&] {
    std::optional<Node> focused = focusedIn(windowNamed(title));
    if (!focused) return false;
    seen = focusText(*focused);
    if (seen != expected) return false;
    if (!ring) return true;
    const Variant self(CHILDID_SELF);
    long left = 0, top = 0, width = 0, height = 0;
    if (FAILED(focused->object->accLocation(&left, &top, &width, &height, self.value))) return false;
    percent = ringPercent({left, top, left + width, top + height});
    return percent >= 75;
  });
  std::printf("focus: %s%s\n", seen.c_str(), ring ? (", ring around " + std::to_string(percent) + "%").c_str() : "");
  if (found) return 0;
  return failed(seen != expected ? "the focus is not on " + expected : "no visible focus mark around " + expected);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "focus" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "ring") == 0))) {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const bool ring = argc == 5;
    const std::wstring title(argv[2], argv[2] + std::strlen(argv[2]));
    const int status = expectFocus(title.c_str(), argv[3], ring);
    CoUninitialize();
    return status;
  }
  if (argc != 6) {
    std::fputs("usage: accessible_install.exe INSTALL SETTINGS START CLOSE NO\n"
               "       accessible_install.exe focus TITLE EXPECTED [ring]\n", stderr);
    return 64;
  }
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  HWINEVENTHOOK hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, onEvent, 0, 0,
                                       WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
  if (!hook) return failed("no WinEvent hook");
  const int status = run({argv[1], argv[2], argv[3], argv[4], argv[5]});
  UnhookWinEvent(hook);
  CoUninitialize();
  return status;
}
