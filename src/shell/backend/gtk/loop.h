// The GLib main loop the whole backend runs on, and the way other threads reach it.
#pragma once

#include <glib.h>

#include <atomic>
#include <functional>
#include <thread>

#include "shell/backend/backend.h"

namespace velkaris::shell::gtk {

class MainLoop final : public BackendLoop {
 public:
  MainLoop();
  ~MainLoop() override;
  MainLoop(const MainLoop&) = delete;
  MainLoop& operator=(const MainLoop&) = delete;

  // Makes the calling thread the loop's thread. Called once, from init().
  void adopt_current_thread();
  bool on_loop_thread() const;

  // Runs `first` as the loop's first event, then the loop until quit(); returns the exit code.
  int run(std::function<void()> first) override;
  // Safe from any thread; the loop ends once the event now being handled has returned.
  void quit(int exit_code) override;
  // SIGTERM, SIGINT and SIGHUP (a session ending, `kill`, Ctrl+C in a terminal) end the loop
  // with exit code 0, as the player's own quit does, instead of killing the process mid-event.
  void quit_on_termination_signals();

  // Runs `function` on the loop's thread: at once when called there, otherwise as soon as the
  // loop (or a nested loop of a dialog) iterates.
  void invoke(std::function<void()> function);
  // Runs `function` on the loop's thread on a later iteration, also when called there.
  void post(std::function<void()> function) override;

 private:
  GMainLoop* loop_;
  std::thread::id thread_;
  std::atomic<int> exit_code_ = 0;
  std::atomic<bool> quit_requested_ = false;
};

}  // namespace velkaris::shell::gtk
