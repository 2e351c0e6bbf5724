/*
 * Runs a borderless popup window for the toolkit: it receives finished frames, shows them, and
 * turns window messages into WindowEvents calls. Callers speak in units and the window in device
 * pixels; units_ keeps the asked size and dpi_ the scale between them, so a change of DPI resizes
 * the window from the same units. Messages go from windowProc through handle to the events, while
 * present either updates a layered window at once or stores the frame for WM_PAINT. Typing happens
 * in a separate edit popup, at most one at a time, whose text goes to a callback when it ends.
 */
#include "skinkit/win32/win32_backend.h"

#include <shobjidl.h>
#include <windowsx.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>

#include "skinkit/win32/accessible_win.h"
#include "skinkit/win32/high_contrast_win.h"
#include "skinkit/win32/native_bitmap.h"
#include "skinkit/win32/wide_text.h"

using Microsoft::WRL::ComPtr;

namespace skinkit {
namespace {

constexpr wchar_t kWindowClass[] = L"WayloftSkinWindow";

// Registered once for the process, so only the proc of the first call counts. CS_DBLCLKS makes the
// second press of a double click arrive as WM_LBUTTONDBLCLK, which handle treats as another press.
ATOM registerWindowClass(WNDPROC proc) {
  static const ATOM atom = [proc] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kWindowClass;
    return RegisterClassExW(&wc);
  }();
  return atom;
}

// The bitmap's pixels as GDI sees them: top-down 32-bit, premultiplied BGRA as ours are.
BITMAPINFO describe(const NativeBitmap& n) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = n.pixelWidth;
  // A negative height means the first row is the top one; a positive one would turn the picture
  // upside down.
  info.bmiHeader.biHeight = -n.pixelHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The caller owns the result and deletes it; it is null if GDI cannot make it. Rows of 32-bit
// pixels need no padding, so the pixels copy over in one piece.
HBITMAP dibOf(const Bitmap& bitmap, HDC dc) {
  NativeBitmap* n = bitmap.native();
  BITMAPINFO info = describe(*n);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) memcpy(bits, n->pixels.data(), n->pixels.size() * 4);
  return dib;
}

int lineHeightOf(HWND window, HFONT font) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

Key keyOf(WPARAM key) {
  switch (key) {
    case VK_ESCAPE: return Key::Escape;
    case VK_RETURN: return Key::Return;
    case VK_TAB: return (GetKeyState(VK_SHIFT) & 0x8000) ? Key::BackTab : Key::Tab;
    case VK_SPACE: return Key::Space;
    case VK_UP: return Key::Up;
    case VK_DOWN: return Key::Down;
    case VK_LEFT: return Key::Left;
    case VK_RIGHT: return Key::Right;
    default: return Key::Other;
  }
}

}  // namespace

Win32Backend::~Win32Backend() { destroy(); }

void Win32Backend::create(const std::string& title, Rect frame, WindowBackend* owner, bool layered) {
  layered_ = layered;
  registerWindowClass(&Win32Backend::windowProc);
  HWND ownerWindow = owner ? static_cast<Win32Backend*>(owner)->window() : nullptr;
  // An owned window has no button of its own; the main window shows one.
  DWORD exStyle = (layered ? WS_EX_LAYERED : 0) | (ownerWindow ? 0 : WS_EX_APPWINDOW);
  // The system's DPI until the window is on a monitor of its own.
  dpi_ = dpiOfWindow(nullptr);
  units_ = {frame.width(), frame.height()};
  // The this pointer travels to windowProc through WM_NCCREATE, which stores it so that the
  // messages of creation already reach this object.
  hwnd_ = CreateWindowExW(exStyle, kWindowClass, wideText(title).c_str(), WS_POPUP | WS_MINIMIZEBOX | WS_SYSMENU,
                          toDevice(frame.left), toDevice(frame.top), toDevice(frame.width()), toDevice(frame.height()),
                          ownerWindow, nullptr, GetModuleHandleW(nullptr), this);
  if (hwnd_) {
    // The window was sized for the system's DPI; on a monitor of another scale this resizes it.
    applyDpi(dpiOfWindow(hwnd_), nullptr);
    accessible_ = std::make_unique<AccessibleWindow>(hwnd_, events_, *this, ownerWindow != nullptr);
  }
}

std::optional<ContrastColors> Win32Backend::contrastColors() const { return highContrastColors(forcedHighContrast_); }

double Win32Backend::scaleFactor() const { return static_cast<double>(dpi_) / kBaseDpi; }

// Floor and not truncation, so positions left of or above the origin round the same way: at scale
// 1.5, 100 becomes 66 and -1 becomes -1, where truncation would give 0.
Point Win32Backend::toUnits(Point device) const {
  const double scale = scaleFactor();
  return {static_cast<int>(std::floor(device.x / scale)), static_cast<int>(std::floor(device.y / scale))};
}

RECT Win32Backend::deviceFrame() const {
  RECT r{};
  if (hwnd_) GetWindowRect(hwnd_, &r);
  return r;
}

// The suggested rectangle gives only the position; the size is worked out from units_, so repeated
// moves between monitors do not add up rounding errors. Without a suggestion the window stays
// where it is.
void Win32Backend::applyDpi(UINT dpi, const RECT* suggested) {
  const bool changed = dpi != dpi_;
  dpi_ = dpi;
  RECT now = deviceFrame();
  const POINT at = suggested ? POINT{suggested->left, suggested->top} : POINT{now.left, now.top};
  const int width = toDevice(units_.cx), height = toDevice(units_.cy);
  // Nothing to do when DPI and size already agree, but a suggested position is always followed.
  if (!changed && !suggested && now.right - now.left == width && now.bottom - now.top == height) return;
  // The entry and its font were made for the old DPI.
  endTextEntry();
  if (entryFont_) DeleteObject(std::exchange(entryFont_, nullptr));
  // The shape is cut from the window's new size, so it follows the resize, and the repaint comes
  // last.
  SetWindowPos(hwnd_, nullptr, at.x, at.y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  applyShape();
  events_.onExposed();
}

bool Win32Backend::handleDisplayChange(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DPICHANGED:
      // Moved to a monitor of another scale (or its scale changed): the same units at the new
      // DPI, where the system suggests, painted afresh for it.
      applyDpi(LOWORD(wParam), reinterpret_cast<const RECT*>(lParam));
      return true;
    case WM_SYSCOLORCHANGE:
    case WM_THEMECHANGED:
    case WM_SETTINGCHANGE:
      // High contrast switched on or off, or its colours changed: the next frame reads them.
      events_.onExposed();
      return false;
    default:
      return false;
  }
}

void Win32Backend::destroy() {
  endTextEntry();
  accessible_.reset();
  if (hwnd_) {
    // Cleared first, so the messages DestroyWindow sends go to DefWindowProcW and not back into
    // this object.
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  if (icon_) DestroyIcon(std::exchange(icon_, nullptr));
  if (entryFont_) DeleteObject(std::exchange(entryFont_, nullptr));
}

void Win32Backend::setTitle(const std::string& title) {
  if (hwnd_) SetWindowTextW(hwnd_, wideText(title).c_str());
}

void Win32Backend::setIcon(const Bitmap& icon) {
  if (!hwnd_ || icon.empty()) return;
  HDC screen = GetDC(nullptr);
  HBITMAP colour = dibOf(icon, screen);
  ReleaseDC(nullptr, screen);
  HBITMAP mask = CreateBitmap(icon.pixelWidth(), icon.pixelHeight(), 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour};
  HICON made = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they can go whether it worked or not.
  DeleteObject(colour);
  DeleteObject(mask);
  if (!made) return;
  SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(made));
  SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(made));
  // The old icon goes only once the window has the new one.
  if (icon_) DestroyIcon(icon_);
  icon_ = made;
}

void Win32Backend::setRoundCorner(Size round) {
  round_ = round;
  applyShape();
}

void Win32Backend::applyShape() {
  if (!hwnd_) return;
  // Window regions are in device pixels from the window's own corner. The region leaves out its
  // right and bottom edge, hence the 1 added below: a window 600 wide needs 601.
  const RECT f = deviceFrame();
  if (round_.cx <= 0 || round_.cy <= 0) {
    SetWindowRgn(hwnd_, nullptr, TRUE);
    return;
  }
  // The window owns the region once set.
  SetWindowRgn(hwnd_,
               CreateRoundRectRgn(0, 0, f.right - f.left + 1, f.bottom - f.top + 1, toDevice(round_.cx), toDevice(round_.cy)),
               TRUE);
}

void Win32Backend::show(bool takeFocus) {
  if (!hwnd_) return;
  ShowWindow(hwnd_, takeFocus ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (takeFocus) SetForegroundWindow(hwnd_);
}

void Win32Backend::hide() {
  // The entry is a window of its own and would stay on screen without its owner.
  endTextEntry();
  if (hwnd_) ShowWindow(hwnd_, SW_HIDE);
}

bool Win32Backend::isVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }
void Win32Backend::minimize() {
  if (hwnd_) ShowWindow(hwnd_, SW_MINIMIZE);
}
void Win32Backend::restore() {
  if (hwnd_) ShowWindow(hwnd_, SW_RESTORE);
}
bool Win32Backend::isMinimized() const { return hwnd_ && IsIconic(hwnd_); }

void Win32Backend::setFrame(Rect f) {
  if (!hwnd_) return;
  // Kept as asked, so frame() and later DPI changes work from the exact size.
  units_ = {f.width(), f.height()};
  SetWindowPos(hwnd_, nullptr, toDevice(f.left), toDevice(f.top), toDevice(f.width()), toDevice(f.height()),
               SWP_NOZORDER | SWP_NOACTIVATE);
  applyShape();
}

Rect Win32Backend::frame() const {
  if (!hwnd_) return {};
  const RECT r = deviceFrame();
  const Point at = toUnits({r.left, r.top});
  return {at.x, at.y, at.x + units_.cx, at.y + units_.cy};
}

Rect Win32Backend::workArea() const {
  RECT r{0, 0, 1024, 768};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
  const Point from = toUnits({r.left, r.top}), to = toUnits({r.right, r.bottom});
  return {from.x, from.y, to.x, to.y};
}

void Win32Backend::setInputEnabled(bool enabled) {
  if (hwnd_) EnableWindow(hwnd_, enabled);
}

void Win32Backend::present(const Bitmap& frameBitmap, Rect) {
  if (!hwnd_ || frameBitmap.empty()) return;
  // Kept after the call, because WM_PAINT draws from it whenever the window needs painting again.
  shown_ = frameBitmap.clone();
  if (accessible_) accessible_->painted();
  if (!layered_) {
    InvalidateRect(hwnd_, nullptr, FALSE);
    return;
  }
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP dib = dibOf(shown_, screen);
  HGDIOBJ old = SelectObject(memory, dib);
  const RECT f = deviceFrame();
  POINT at{f.left, f.top};
  SIZE size{shown_.pixelWidth(), shown_.pixelHeight()};
  POINT origin{0, 0};
  // Constant alpha 255 leaves the opacity to the pixels; AC_SRC_ALPHA requires them premultiplied,
  // as NativeBitmap keeps them.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  UpdateLayeredWindow(hwnd_, screen, &at, &size, memory, &origin, 0, &blend, ULW_ALPHA);
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
}

void Win32Backend::paintShown(HDC dc) {
  if (shown_.empty()) return;
  NativeBitmap* n = shown_.native();
  BITMAPINFO info = describe(*n);
  SetDIBitsToDevice(dc, 0, 0, n->pixelWidth, n->pixelHeight, 0, 0, 0, n->pixelHeight, n->pixels.data(), &info,
                    DIB_RGB_COLORS);
}

void Win32Backend::beginCaptionDrag(Point) {
  if (!hwnd_) return;
  // The system's own move loop, as a real caption has.
  ReleaseCapture();
  // Returns only when the move is over. The capture has to be free before this, or the move loop
  // would not get the mouse.
  SendMessageW(hwnd_, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

// A layered window does not draw child windows, so the edit control is a popup of its own
// placed over the text box.
void Win32Backend::beginTextEntry(Rect area, const std::string& text, bool password, int maxChars,
                                  std::function<void(std::string)> commit) {
  // An entry still open is committed to its own callback before commit_ is replaced.
  endTextEntry();
  if (!hwnd_) return;
  commit_ = std::move(commit);
  const RECT f = deviceFrame();
  const int left = f.left + toDevice(area.left), top = f.top + toDevice(area.top);
  const int width = toDevice(area.right) - toDevice(area.left), height = toDevice(area.bottom) - toDevice(area.top);
  entry_ = CreateWindowExW(WS_EX_TOOLWINDOW, L"EDIT", wideText(text).c_str(),
                           WS_POPUP | WS_VISIBLE | ES_AUTOHSCROLL | (password ? ES_PASSWORD : 0), left, top, width,
                           height, hwnd_, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!entry_) return;
  // The system's message font at the window's DPI, as the Linux entry takes the desktop's (the
  // stock GUI font is an 8-point bitmap face).
  if (!entryFont_) entryFont_ = messageFontForDpi(dpi_);
  HFONT font = entryFont_ ? entryFont_ : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessageW(entry_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  // A one-line edit draws its text at its top: the entry is a band a line tall (with room to
  // cover the box's own text), centred on the box as the box centres that text.
  const int band = std::min(height, lineHeightOf(entry_, font) + toDevice(6));
  // With height 40, a line of 20 and 9 for the room, the band is 29 and starts 5 lower; in a box
  // too low for that it takes the full height and starts at the top.
  SetWindowPos(entry_, nullptr, left, top + (height - band) / 2, width, band, SWP_NOZORDER | SWP_NOACTIVATE);
  if (maxChars > 0) SendMessageW(entry_, EM_SETLIMITTEXT, static_cast<WPARAM>(maxChars), 0);
  SetWindowLongPtrW(entry_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  entryDefault_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(entry_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32Backend::entryProc)));
  SendMessageW(entry_, EM_SETSEL, 0, -1);
  SetFocus(entry_);
}

LRESULT CALLBACK Win32Backend::entryProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  WNDPROC original = self->entryDefault_;
  // As the GTK entry: Enter ends the typing and leaves the box focused, Tab ends it and moves
  // on, Escape stays with the box. Enter passed on would open the box again at once.
  if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_TAB)) {
    const Key key = keyOf(wParam);
    // commitEntry destroys this very window, so nothing may touch hwnd after it.
    self->commitEntry();
    if (key != Key::Return) self->events_.onKey(key);
    return 0;
  }
  if (message == WM_KILLFOCUS) {
    // The edit control handles the loss of focus first, because commitEntry destroys it.
    LRESULT result = CallWindowProcW(original, hwnd, message, wParam, lParam);
    self->commitEntry();
    return result;
  }
  return CallWindowProcW(original, hwnd, message, wParam, lParam);
}

void Win32Backend::commitEntry() {
  if (!entry_) return;
  // Cleared first: destroying the focused edit can bring further messages and calls here, and they
  // must find no entry, so the text is committed once.
  HWND entry = std::exchange(entry_, nullptr);
  const int length = GetWindowTextLengthW(entry);
  std::wstring wide(static_cast<std::size_t>(length) + 1, L'\0');
  GetWindowTextW(entry, wide.data(), length + 1);
  wide.resize(static_cast<std::size_t>(length));
  // The edit's own procedure takes over again before the destruction, so those messages do not
  // come back through entryProc.
  SetWindowLongPtrW(entry, GWLP_USERDATA, 0);
  SetWindowLongPtrW(entry, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(entryDefault_));
  DestroyWindow(entry);
  // commit_ is emptied before the call, so the callback can start a new entry without losing that
  // entry's callback.
  if (auto commit = std::exchange(commit_, nullptr)) commit(utf8Text(wide));
}

// Ending is committing: hiding, destroying, a DPI change or a new entry all keep what was typed.
void Win32Backend::endTextEntry() { commitEntry(); }

void Win32Backend::showDropDown(Rect anchor, const std::vector<std::optional<std::string>>& items, int selected,
                                std::function<void(int)> chosen) {
  if (!hwnd_) return;
  HMENU menu = CreatePopupMenu();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (!items[i]) continue;
    UINT flags = MF_STRING | (static_cast<int>(i) == selected ? MF_CHECKED : 0);
    // Identifiers are the index plus one, since 0 means nothing was picked. With A, an absent item
    // and C, the ids are 1 and 3, and picking C calls chosen(2).
    AppendMenuW(menu, flags, i + 1, wideText(*items[i]).c_str());
  }
  const RECT f = deviceFrame();
  // Blocks until the menu closes and, with TPM_RETURNCMD, returns the id instead of sending
  // WM_COMMAND.
  const int picked = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN, f.left + toDevice(anchor.left),
                                    f.top + toDevice(anchor.bottom), 0, hwnd_, nullptr);
  DestroyMenu(menu);
  if (picked > 0 && chosen) chosen(picked - 1);
}

std::optional<std::string> Win32Backend::pickFolder(const std::string& title, const std::string& initial) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ComPtr<IFileDialog> dialog;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog))))
    return std::nullopt;
  DWORD options = 0;
  dialog->GetOptions(&options);
  dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
  dialog->SetTitle(wideText(title).c_str());
  ComPtr<IShellItem> start;
  if (!initial.empty() &&
      SUCCEEDED(SHCreateItemFromParsingName(wideText(initial).c_str(), nullptr, IID_PPV_ARGS(&start))))
    dialog->SetFolder(start.Get());
  ComPtr<IShellItem> result;
  if (FAILED(dialog->Show(hwnd_)) || FAILED(dialog->GetResult(&result))) return std::nullopt;
  PWSTR path = nullptr;
  if (FAILED(result->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return std::nullopt;
  std::string chosen = utf8Text(path);
  CoTaskMemFree(path);
  return chosen;
}

void Win32Backend::forgetControl(Control* control) {
  if (accessible_) accessible_->forget(control);
}

void Win32Backend::showPlainMessage(const std::string& text) {
  MessageBoxW(hwnd_, wideText(text).c_str(), L"", MB_OK);
}

LRESULT CALLBACK Win32Backend::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* creator = static_cast<Win32Backend*>(created->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(creator));
    // CreateWindowExW has not returned yet: the messages of creation need the handle now, or
    // DefWindowProc sees no window and WM_NCCREATE fails the creation.
    if (creator) creator->hwnd_ = hwnd;
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  // No object is stored before WM_NCCREATE, and none is left once destroy has cleared it.
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->handle(message, wParam, lParam);
}

LRESULT Win32Backend::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  if (handleDisplayChange(message, wParam, lParam)) return 0;
  const Point p = toUnits({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
  switch (message) {
    case WM_MOUSEMOVE:
      // TrackMouseEvent reports one leave and stops, so it is armed again at the first move after
      // each WM_MOUSELEAVE.
      if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd_, 0};
        tracking_ = TrackMouseEvent(&track);
      }
      events_.onMouseMove(p);
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      events_.onMouseLeave();
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // Taking the focus makes an open text entry lose it and commit before the press is handled.
      SetFocus(hwnd_);
      events_.onMouseDown(p);
      return 0;
    case WM_LBUTTONUP:
      events_.onMouseUp(p);
      return 0;
    case WM_MOUSEWHEEL: {
      // The wheel message gives screen coordinates, unlike the other mouse messages here, so p
      // cannot be used.
      POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ScreenToClient(hwnd_, &at);
      events_.onWheel(toUnits({at.x, at.y}), GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    }
    case WM_KEYDOWN:
      events_.onKey(keyOf(wParam));
      return 0;
    case WM_CLOSE:
      // Returning 0 keeps the window: DefWindowProcW would destroy it, and the decision belongs to
      // the handler.
      events_.onSysCommand(SysCommand::Close);
      return 0;
    case WM_SYSCOMMAND:
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: events_.onSysCommand(SysCommand::Close); return 0;
        // Minimize and restore also go on to DefWindowProcW, which carries them out; close does
        // not.
        case SC_MINIMIZE: events_.onSysCommand(SysCommand::Minimize); break;
        case SC_RESTORE: events_.onSysCommand(SysCommand::Restore); break;
        case SC_MAXIMIZE: return 0;  // the skins have a fixed size
        default: break;
      }
      break;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint and EndPaint run even for a layered window, since WM_PAINT would keep coming
      // until the area is validated.
      HDC dc = BeginPaint(hwnd_, &ps);
      if (!layered_) paintShown(dc);
      EndPaint(hwnd_, &ps);
      // No frame has been presented yet, so ask for one.
      if (!layered_ && shown_.empty()) events_.onExposed();
      return 0;
    }
    case WM_ERASEBKGND:
      // Claims the background is already erased; the frame is drawn over the old picture, and
      // erasing first would flicker.
      return 1;
    case WM_GETOBJECT:
      if (accessible_) {
        if (std::optional<LRESULT> answer = accessible_->answerGetObject(wParam, lParam)) return *answer;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd_, message, wParam, lParam);
}

}  // namespace skinkit
