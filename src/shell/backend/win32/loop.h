// The event loop: the thread's Win32 message loop, plus a hidden message window through which
// other threads (and deferred work on this one) hand functions to the loop.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "shell/backend/backend.h"

namespace velkaris::shell::win32 {

class MessageLoop final : public BackendLoop {
 public:
  MessageLoop();
  ~MessageLoop() override;
  MessageLoop(const MessageLoop&) = delete;
  MessageLoop& operator=(const MessageLoop&) = delete;

  // Must be called on the thread that will run the loop.
  bool init();
  // Calls `first` and then dispatches messages until quit(). Returns the exit code.
  int run(std::function<void()> first) override;
  // Any thread.
  void quit(int exit_code) override;
  // Runs `function` on the loop thread once the current message has been handled. Any thread.
  void post(std::function<void()> function) override;
  // Runs `function` on the loop thread `milliseconds` from now (or later, never earlier). Loop
  // thread only.
  void post_after(unsigned milliseconds, std::function<void()> function);
  bool on_loop_thread() const { return GetCurrentThreadId() == thread_id_; }

  // Waits for `handle` on the loop thread while still dispatching messages, so that the
  // windows stay responsive and events queue up for when the caller's hook has returned; at
  // most `milliseconds` (INFINITE: no limit). False when the time ran out first.
  bool wait_dispatching(HANDLE handle, DWORD milliseconds = INFINITE);
  // The same once the loop has ended, as the process exits: the other windows' messages (the web
  // engine's) are dispatched, the loop window's own (work posted for the application) dropped.
  bool wait_before_exit(HANDLE handle, DWORD milliseconds);

  HWND hwnd() const { return hwnd_; }

  // The loop window's class; its name is empty unless set, so that other programs can find
  // this one's window by a name of its own.
  static constexpr wchar_t kClassName[] = L"VelkarisLoop";
  void set_name(const std::wstring& name) { SetWindowTextW(hwnd_, name.c_str()); }
  // `handler` runs on the loop thread for each `message` sent or posted to the loop window.
  void on_message(UINT message, std::function<void()> handler) {
    handlers_.push_back({message, std::move(handler)});
  }

 private:
  enum class Dispatch { kEverything, kOtherWindows };
  bool wait(HANDLE handle, DWORD milliseconds, Dispatch dispatch);
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void run_posted();

  HWND hwnd_ = nullptr;
  DWORD thread_id_ = 0;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  std::vector<std::pair<UINT, std::function<void()>>> handlers_;
  std::map<UINT_PTR, std::function<void()>> timers_;
  UINT_PTR next_timer_ = 0;
  bool quitting_ = false;
  int exit_code_ = 0;
};

}  // namespace velkaris::shell::win32
