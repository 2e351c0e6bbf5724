// The demo product as a Windows program: what the Windows demo setup installs. It only tells
// the user it runs, so a whole install can be tried on Windows.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  MessageBoxW(nullptr, L"Wayloft (demo) is installed and running.", L"Wayloft", MB_OK | MB_ICONINFORMATION);
  return 0;
}
