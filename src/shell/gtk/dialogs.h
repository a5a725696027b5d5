// Native message dialogs, from the event-loop thread or from task threads.
#pragma once

#include "shell/backend.h"
#include "shell/gtk/hotkeys.h"
#include "shell/gtk/loop.h"

namespace velkaris::shell::gtk {

class Dialogs {
 public:
  Dialogs(MainLoop& loop, Hotkeys& hotkeys) : loop_(loop), hotkeys_(hotkeys) {}

  // Blocks the caller until the player answers. On the event-loop thread a nested loop keeps
  // GTK running (the application's events queue meanwhile); from a task thread the dialog
  // runs on the event-loop thread and the task waits, so several can be open at once.
  Result<DialogOutcome> show(const MessageDialog& dialog);

 private:
  MainLoop& loop_;
  Hotkeys& hotkeys_;
};

}  // namespace velkaris::shell::gtk
