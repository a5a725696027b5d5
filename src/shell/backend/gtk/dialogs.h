// Native message dialogs, from the event-loop thread or from task threads.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/backend/gtk/hotkeys.h"
#include "shell/backend/gtk/loop.h"

namespace velkaris::shell::gtk {

class Dialogs {
 public:
  Dialogs(MainLoop& loop, Hotkeys& hotkeys) : loop_(loop), hotkeys_(hotkeys) {}

  // Blocks the caller until the player answers. On the event-loop thread a nested loop keeps
  // GTK running (the application's events queue meanwhile); from a task thread the dialog
  // runs on the event-loop thread and the task waits, so several can be open at once.
  Result<DialogOutcome> show(const MessageDialog& dialog);

  // The loop has ended for good. The questions tasks still wait on are answered as dismissed
  // and their dialogs closed, and questions asked later are answered so at once: no task waits
  // for an answer that can no longer come, and the tasks can finish. On the event-loop thread.
  void dismiss_waiting();

 private:
  struct Waiter;

  MainLoop& loop_;
  Hotkeys& hotkeys_;
  std::mutex mutex_;
  bool loop_ended_ = false;
  std::vector<std::shared_ptr<Waiter>> waiting_;
};

}  // namespace velkaris::shell::gtk
