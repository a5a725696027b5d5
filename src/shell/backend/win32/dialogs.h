// Task dialogs, each run on a thread of its own while the caller waits. A caller on the
// event-loop thread keeps dispatching messages meanwhile, so windows stay painted and events
// queue up for after the caller's hook.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/backend/win32/loop.h"

namespace velkaris::shell::win32 {

// Runs `work` (a dialog) on a thread of its own and returns when it is done.
Result<void> run_on_dialog_thread(MessageLoop& loop, std::function<void()> work);

struct TaskDialogSpec {
  std::string title;
  std::string instruction;  // may be empty
  std::string text;
  DialogIcon icon = DialogIcon::kInfo;
  std::vector<std::string> buttons;  // custom buttons; none: the system's one OK button
};

// The pressed custom button's index, kSystemOk, or kDismissed (Esc, Alt+F4, the close button).
inline constexpr int kSystemOk = -1;
inline constexpr int kDismissed = -2;
Result<int> run_task_dialog(const TaskDialogSpec& spec, MessageLoop& loop);

// The shell's message dialog: the first label accepts and is the default button.
Result<DialogOutcome> show_message_dialog(const MessageDialog& dialog, MessageLoop& loop);

}  // namespace velkaris::shell::win32
