// One installer per build and session, as Windows programs do it: the running instance owns
// a hidden top-level window of the installer's window class, which a second start finds with
// FindWindow and sends the registered "present" message; the instance lock is a named mutex.
// Window messages stay inside the user's desktop, so only this user's starts reach it.
#include <windows.h>

#include <future>
#include <thread>

#include "platform/single_instance.h"
#include "platform/special_folders.h"
#include "platform/win/wide_text.h"

namespace platform {
namespace {

constexpr wchar_t kPresentMessage[] = L"Wayloft.PresentWindow";
constexpr LRESULT kPresented = 0x5052;  // "PR": an answer no other window gives by chance

UINT presentMessage() {
  static const UINT message = RegisterWindowMessageW(kPresentMessage);
  return message;
}

}  // namespace

std::string presentChannelName(const std::string& className) { return className; }

bool askRunningInstanceToPresent(const std::string& className, std::chrono::milliseconds timeout) {
  if (className.empty()) return false;
  HWND window = FindWindowW(win::wide(className).c_str(), nullptr);
  if (!window) return false;
  // This start is the foreground process the user just began; Windows lets the running
  // instance take the foreground only when it is handed that right, as the Linux side hands
  // its activation token.
  DWORD owner = 0;
  if (GetWindowThreadProcessId(window, &owner) && owner != 0) AllowSetForegroundWindow(owner);
  DWORD_PTR answer = 0;
  const LRESULT sent = SendMessageTimeoutW(window, presentMessage(), 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                           static_cast<UINT>(timeout.count()), &answer);
  return sent != 0 && answer == static_cast<DWORD_PTR>(kPresented);
}

struct PresentRequestListener::State {
  std::wstring className;
  std::function<void(const std::string&)> onPresent;
  HWND window = nullptr;
  std::thread thread;

  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* state = reinterpret_cast<State*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state && message == presentMessage()) {
      state->onPresent({});  // Windows lets the asked instance come forward: no token
      return kPresented;
    }
    if (message == WM_CLOSE) {
      DestroyWindow(window);
      return 0;
    }
    if (message == WM_DESTROY) {
      PostQuitMessage(0);
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  // The window thread: registers the class, makes the window, runs its loop.
  void run(std::promise<bool> started) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &State::procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className.c_str();
    const ATOM atom = RegisterClassExW(&windowClass);
    if (atom != 0)
      window = CreateWindowExW(WS_EX_TOOLWINDOW, className.c_str(), L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               windowClass.hInstance, this);
    started.set_value(window != nullptr);
    if (!window) {
      if (atom != 0) UnregisterClassW(className.c_str(), windowClass.hInstance);
      return;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    UnregisterClassW(className.c_str(), windowClass.hInstance);
  }
};

PresentRequestListener::PresentRequestListener(std::unique_ptr<State> state) : state_(std::move(state)) {}

PresentRequestListener::~PresentRequestListener() {
  if (state_->window) PostMessageW(state_->window, WM_CLOSE, 0, 0);
  if (state_->thread.joinable()) state_->thread.join();
}

std::unique_ptr<PresentRequestListener> PresentRequestListener::listen(const std::string& className,
                                                                       std::function<void(const std::string&)> onPresent) {
  if (className.empty() || className.size() > 255) return nullptr;
  const std::wstring name = win::wide(className);
  if (FindWindowW(name.c_str(), nullptr)) return nullptr;  // taken
  auto state = std::make_unique<State>();
  state->className = name;
  state->onPresent = std::move(onPresent);
  std::promise<bool> started;
  std::future<bool> ready = started.get_future();
  State* raw = state.get();
  state->thread = std::thread([raw, promise = std::move(started)]() mutable { raw->run(std::move(promise)); });
  if (!ready.get()) {
    state->thread.join();
    return nullptr;
  }
  return std::unique_ptr<PresentRequestListener>(new PresentRequestListener(std::move(state)));
}

// The lock's descriptor holds the mutex handle: Windows keeps handle values within 32 bits.
InstanceLock::~InstanceLock() { CloseHandle(reinterpret_cast<HANDLE>(static_cast<intptr_t>(fd_))); }

InstanceLockResult InstanceLock::acquire(const std::string& name, std::unique_ptr<InstanceLock>& lock) {
  lock.reset();
  HANDLE mutex = CreateMutexW(nullptr, FALSE, win::wide(name).c_str());
  if (!mutex) return kInstanceLockFailed;
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return kInstanceLockHeldElsewhere;
  }
  lock.reset(new InstanceLock(static_cast<int>(reinterpret_cast<intptr_t>(mutex)), name));
  return kInstanceLockAcquired;
}

std::string userRuntimeFolder() { return temporaryFolder(); }

}  // namespace platform
