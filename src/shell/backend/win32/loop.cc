/*
 * Runs functions on one thread by way of messages to a message-only window. post() queues a
 * function under the mutex and posts a wake-up; window_proc then runs what is queued, and it also
 * serves timers, registered handlers and quitting. init() must succeed before anything is posted,
 * since the messages need the window. The wait functions pump messages themselves, so they can run
 * inside a function that the loop is already running.
 */
#include "shell/backend/win32/loop.h"

namespace velkaris::shell::win32 {
namespace {

// window_proc tests kRunPosted before the registered handlers and kQuit after them, so a handler
// registered for kQuit would keep the loop from ending.
constexpr UINT kRunPosted = WM_APP + 1;
constexpr UINT kQuit = WM_APP + 2;

}  // namespace

MessageLoop::MessageLoop() = default;

MessageLoop::~MessageLoop() {
  if (hwnd_ != nullptr) DestroyWindow(hwnd_);
}

bool MessageLoop::init() {
  thread_id_ = GetCurrentThreadId();
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &MessageLoop::window_proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClassName;
  RegisterClassExW(&wc);
  hwnd_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance,
                          nullptr);
  if (hwnd_ == nullptr) return false;
  // Messages sent during creation came before this pointer was set; window_proc leaves those to
  // DefWindowProcW.
  SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

int MessageLoop::run(std::function<void()> first) {
  first();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return exit_code_;
}

void MessageLoop::quit(int exit_code) {
  // Posted to the window because PostQuitMessage acts only on the calling thread, and this may be
  // another one.
  PostMessageW(hwnd_, kQuit, static_cast<WPARAM>(exit_code), 0);
}

void MessageLoop::post(std::function<void()> function) {
  {
    std::lock_guard lock(mutex_);
    posted_.push_back(std::move(function));
  }
  PostMessageW(hwnd_, kRunPosted, 0, 0);
}

void MessageLoop::post_after(unsigned milliseconds, std::function<void()> function) {
  const UINT_PTR id = ++next_timer_;
  timers_[id] = std::move(function);
  SetTimer(hwnd_, id, milliseconds, nullptr);
}

void MessageLoop::run_posted() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // Swapped out so that the functions run without the lock and may call post() themselves. If
    // one of them pumps messages, functions posted later can run before the rest of this batch.
    batch.swap(posted_);
  }
  for (auto& function : batch) function();
}

bool MessageLoop::wait_dispatching(HANDLE handle, DWORD milliseconds) {
  return wait(handle, milliseconds, Dispatch::kEverything);
}

bool MessageLoop::wait_before_exit(HANDLE handle, DWORD milliseconds) {
  return wait(handle, milliseconds, Dispatch::kOtherWindows);
}

bool MessageLoop::wait(HANDLE handle, DWORD milliseconds, Dispatch dispatch) {
  const ULONGLONG deadline = GetTickCount64() + milliseconds;
  for (;;) {
    DWORD left = INFINITE;
    if (milliseconds != INFINITE) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline) return false;
      left = static_cast<DWORD>(deadline - now);
    }
    // MWMO_INPUTAVAILABLE also wakes for messages already seen but still queued, which the wait
    // would otherwise sleep through.
    const DWORD woke =
        MsgWaitForMultipleObjectsEx(1, &handle, left, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    if (woke == WAIT_OBJECT_0 || woke == WAIT_FAILED) return true;
    if (woke == WAIT_TIMEOUT) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (dispatch == Dispatch::kOtherWindows) {
        if (msg.hwnd == hwnd_ || msg.message == WM_QUIT) continue;  // the loop has ended
      } else if (msg.message == WM_QUIT) {
        // The outer loop must still see it; stop pumping and just wait.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return WaitForSingleObject(handle, milliseconds) == WAIT_OBJECT_0;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

LRESULT CALLBACK MessageLoop::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* self = reinterpret_cast<MessageLoop*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self != nullptr) {
    if (message == kRunPosted) {
      self->run_posted();
      return 0;
    }
    if (message == WM_TIMER) {
      // A Win32 timer repeats until killed; post_after promises one run.
      KillTimer(hwnd, wparam);
      auto found = self->timers_.find(wparam);
      if (found == self->timers_.end()) return 0;
      // Moved out and erased first, so the function can change timers_ through post_after.
      auto function = std::move(found->second);
      self->timers_.erase(found);
      function();
      return 0;
    }
    for (const auto& [handled, handler] : self->handlers_) {
      if (message == handled) {
        handler();
        return 0;
      }
    }
    if (message == kQuit) {
      // The first quit decides the exit code; later ones are ignored.
      if (!self->quitting_) {
        self->quitting_ = true;
        self->exit_code_ = static_cast<int>(wparam);
        PostQuitMessage(self->exit_code_);
      }
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace velkaris::shell::win32
