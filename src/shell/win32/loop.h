// The event loop: the thread's Win32 message loop, plus a hidden message window through which
// other threads (and deferred work on this one) hand functions to the loop.
#pragma once

#include <windows.h>

#include <functional>
#include <mutex>
#include <vector>

#include "shell/backend.h"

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
  bool on_loop_thread() const { return GetCurrentThreadId() == thread_id_; }

  // Waits for `handle` on the loop thread while still dispatching messages, so that the
  // windows stay responsive and events queue up for when the caller's hook has returned.
  void wait_dispatching(HANDLE handle);

  HWND hwnd() const { return hwnd_; }

 private:
  static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void run_posted();

  HWND hwnd_ = nullptr;
  DWORD thread_id_ = 0;
  std::mutex mutex_;
  std::vector<std::function<void()>> posted_;
  bool quitting_ = false;
  int exit_code_ = 0;
};

}  // namespace velkaris::shell::win32
