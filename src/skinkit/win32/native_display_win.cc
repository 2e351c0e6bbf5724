#include <windows.h>
#include <objbase.h>

#include "skinkit/application.h"
#include "skinkit/backend/native_display.h"
#include "skinkit/win32/gdiplus_canvas.h"
#include "skinkit/win32/win32_backend.h"

namespace skinkit {

Backend nativeBackend() { return Backend::Win32; }

// A Windows session always has its desktop; COM serves WIC and the folder picker.
bool connectNativeDisplay() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return true;
}

void prepareText() { startGdiplus(); }

std::unique_ptr<WindowBackend> createNativeBackend(WindowEvents& events) { return std::make_unique<Win32Backend>(events); }

}  // namespace skinkit
