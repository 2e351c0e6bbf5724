/*
 * Answers in two steps: a user32.dll function that knows about DPI, then the system-wide value
 * when that function is missing or fails. Each looked-up pointer, null included, is kept in a
 * local static, so the search is made once.
 */
#include "skinkit/win32/display_scale_win.h"

namespace skinkit {
namespace {

template <class Function>
Function user32Function(const char* name) {
  static HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

UINT systemDpi() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

}  // namespace

UINT dpiOfWindow(HWND window) {
  // Windows 10 1607 and later; before it a DPI-aware process has the system's DPI everywhere.
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto forWindow = user32Function<GetDpiForWindowFn>("GetDpiForWindow");
  // A null window or a 0 from the function leads to the system's DPI.
  const UINT dpi = forWindow && window ? forWindow(window) : 0;
  return dpi > 0 ? dpi : systemDpi();
}

// The caller owns the font and frees it with DeleteObject.
HFONT messageFontForDpi(UINT dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  using ForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT, UINT);
  static const auto forDpi = user32Function<ForDpiFn>("SystemParametersInfoForDpi");
  if (forDpi && forDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, dpi)) return CreateFontIndirectW(&metrics.lfMessageFont);
  // Scaling the height keeps its sign: -12 at a system DPI of 96 becomes -18 for 144.
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0)) return nullptr;
  // The system's metrics are made for its own DPI.
  metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, static_cast<int>(dpi), static_cast<int>(systemDpi()));
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

}  // namespace skinkit
