/*
 * Shows task dialogs on a thread of their own and turns the button pressed into an answer.
 * show_message_dialog() builds the spec, run_task_dialog() runs it through run_on_dialog_thread()
 * and maps the button id to an index, and the label is then read back from the same spec. The
 * calling thread waits until the dialog has closed, which is why the spec can be passed by
 * reference.
 */
#include "shell/backend/win32/dialogs.h"

#include <commctrl.h>

#include <memory>
#include <thread>

#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

// Starts above the system's own ids, such as IDOK (1) and IDCANCEL (2), so that a custom button
// cannot be mistaken for one of them.
constexpr int kFirstButtonId = 100;

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

// Version 6 of the common controls (the program's manifest asks for it) has task dialogs;
// looking the function up keeps a program without that manifest loadable.
TaskDialogIndirectFunction task_dialog_indirect() {
  static const auto function = [] {
    HMODULE module = LoadLibraryW(L"comctl32.dll");
    return module == nullptr ? nullptr
                             : reinterpret_cast<TaskDialogIndirectFunction>(reinterpret_cast<void*>(
                                   GetProcAddress(module, "TaskDialogIndirect")));
  }();
  return function;
}

PCWSTR icon_resource(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::kWarning:
      return TD_WARNING_ICON;
    case DialogIcon::kError:
      return TD_ERROR_ICON;
    case DialogIcon::kInfo:
      break;
  }
  return TD_INFORMATION_ICON;
}

struct Answer {
  // Starts as a failure, so an answer that was never filled in is not read as a button.
  HRESULT result = E_FAIL;
  int button = 0;
};

Answer run_on_this_thread(const TaskDialogSpec& spec, TaskDialogIndirectFunction function) {
  const std::wstring title = widen(spec.title);
  const std::wstring instruction = widen(spec.instruction);
  const std::wstring text = widen(spec.text);
  std::vector<std::wstring> labels;
  for (const std::string& label : spec.buttons) labels.push_back(widen(label));
  std::vector<TASKDIALOG_BUTTON> buttons;
  // Runs only once all labels are in place: the buttons point into these strings, and a vector
  // that grew in between could move them.
  for (std::size_t i = 0; i < labels.size(); ++i) {
    buttons.push_back({kFirstButtonId + static_cast<int>(i), labels[i].c_str()});
  }

  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = nullptr;  // no owner: a top-level window of its own
  // Cancellation lets Esc and the close box end the dialog even without a cancel button; the id is
  // then IDCANCEL.
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.pszWindowTitle = title.c_str();
  config.pszMainIcon = icon_resource(spec.icon);
  config.pszMainInstruction = instruction.empty() ? nullptr : instruction.c_str();
  config.pszContent = text.c_str();
  if (buttons.empty()) {
    config.dwCommonButtons = TDCBF_OK_BUTTON;
  } else {
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    config.nDefaultButton = kFirstButtonId;
  }
  Answer answer;
  answer.result = function(&config, &answer.button, nullptr, nullptr);
  return answer;
}

}  // namespace

Result<void> run_on_dialog_thread(MessageLoop& loop, std::function<void()> work) {
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (done == nullptr) return make_error("cannot wait for a dialog");
  // Taking the work by reference is sound because the thread is joined before this function
  // returns.
  std::thread thread([&work, done] {
    work();
    SetEvent(done);
  });
  // The loop thread must wait through the loop itself; another thread can simply block on the
  // event.
  if (loop.on_loop_thread()) {
    loop.wait_dispatching(done);
  } else {
    WaitForSingleObject(done, INFINITE);
  }
  thread.join();
  CloseHandle(done);
  return success();
}

Result<int> run_task_dialog(const TaskDialogSpec& spec, MessageLoop& loop) {
  const TaskDialogIndirectFunction function = task_dialog_indirect();
  if (function == nullptr) return make_error("task dialogs are not available");

  auto answer = std::make_shared<Answer>();
  VELKARIS_TRY(run_on_dialog_thread(
      loop, [&spec, function, answer] { *answer = run_on_this_thread(spec, function); }));

  if (FAILED(answer->result)) {
    return make_error("the dialog could not be shown (error " +
                      std::to_string(static_cast<unsigned long>(answer->result)) + ")");
  }
  if (answer->button == IDOK && spec.buttons.empty()) return kSystemOk;
  // With two buttons, id 101 gives index 1, while IDCANCEL gives -98 and so counts as dismissed.
  const int index = answer->button - kFirstButtonId;
  if (index >= 0 && index < static_cast<int>(spec.buttons.size())) return index;
  return kDismissed;
}

Result<DialogOutcome> show_message_dialog(const MessageDialog& dialog, MessageLoop& loop) {
  TaskDialogSpec spec;
  spec.title = dialog.title;
  spec.text = dialog.text;
  spec.icon = dialog.icon;
  // The order fixes the indexes: with both labels OK is 0 and cancel 1, but a cancel label alone
  // is 0.
  if (dialog.ok_label) spec.buttons.push_back(*dialog.ok_label);
  if (dialog.cancel_label) spec.buttons.push_back(*dialog.cancel_label);
  const int answer = VELKARIS_TRY(run_task_dialog(spec, loop));
  DialogOutcome outcome;
  if (answer == kDismissed) return outcome;
  outcome.kind = DialogOutcome::Kind::kButton;
  outcome.button_label = answer == kSystemOk ? std::string("OK") : spec.buttons[answer];
  return outcome;
}

}  // namespace velkaris::shell::win32
