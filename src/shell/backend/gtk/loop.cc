#include "shell/backend/gtk/loop.h"

#include <glib-unix.h>

#include <csignal>
#include <memory>
#include <utility>

namespace velkaris::shell::gtk {
namespace {

gboolean run_function_once(gpointer data) {
  auto* function = static_cast<std::function<void()>*>(data);
  (*function)();
  return G_SOURCE_REMOVE;
}

void delete_function(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

MainLoop::MainLoop() : loop_(g_main_loop_new(nullptr, FALSE)) {}

MainLoop::~MainLoop() { g_main_loop_unref(loop_); }

void MainLoop::adopt_current_thread() { thread_ = std::this_thread::get_id(); }

bool MainLoop::on_loop_thread() const { return std::this_thread::get_id() == thread_; }

int MainLoop::run(std::function<void()> first) {
  // High priority so that the windows exist before GTK handles anything else.
  g_idle_add_full(G_PRIORITY_HIGH, run_function_once, new std::function<void()>(std::move(first)),
                  delete_function);
  if (!quit_requested_) g_main_loop_run(loop_);
  return exit_code_;
}

void MainLoop::quit_on_termination_signals() {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        signal_number,
        [](gpointer loop) -> gboolean {
          static_cast<MainLoop*>(loop)->quit(0);
          return G_SOURCE_CONTINUE;
        },
        this);
  }
}

void MainLoop::quit(int exit_code) {
  exit_code_ = exit_code;
  quit_requested_ = true;
  // g_main_loop_quit is thread-safe and wakes the context; a nested dialog loop keeps running
  // until its dialog is answered, then the outer loop ends.
  g_main_loop_quit(loop_);
}

void MainLoop::invoke(std::function<void()> function) {
  if (on_loop_thread()) {
    function();
    return;
  }
  post(std::move(function));
}

void MainLoop::post(std::function<void()> function) {
  // An idle source rather than g_main_context_invoke: invoke runs the function on the calling
  // thread when nobody owns the context at that moment.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_function_once,
                  new std::function<void()>(std::move(function)), delete_function);
}

}  // namespace velkaris::shell::gtk
