#include "shell/backend/gtk/dialogs.h"

#include <gtk/gtk.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shell/backend/gtk/compat.h"

namespace velkaris::shell::gtk {
namespace {

// The label the runtime expects for the system's own OK button.
constexpr const char* kSystemOkLabel = "OK";

// One open dialog: its buttons, and what to do with the answer.
struct OpenDialog {
  std::vector<std::string> labels;  // by response id
  std::function<void(DialogOutcome)> answered;
};

const char* icon_name(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::kWarning:
      return "dialog-warning";
    case DialogIcon::kError:
      return "dialog-error";
    case DialogIcon::kInfo:
      break;
  }
  return "dialog-information";
}

GtkMessageType message_type(DialogIcon icon) {
  switch (icon) {
    case DialogIcon::kWarning:
      return GTK_MESSAGE_WARNING;
    case DialogIcon::kError:
      return GTK_MESSAGE_ERROR;
    case DialogIcon::kInfo:
      break;
  }
  return GTK_MESSAGE_INFO;
}

void on_response(GtkDialog* dialog, gint response, gpointer data) {
  auto* open = static_cast<OpenDialog*>(data);
  DialogOutcome outcome;
  // Esc, the close button and Alt+F4 give GTK_RESPONSE_DELETE_EVENT: dismissed.
  if (response >= 0 && static_cast<std::size_t>(response) < open->labels.size()) {
    outcome.kind = DialogOutcome::Kind::kButton;
    outcome.button_label = open->labels[static_cast<std::size_t>(response)];
  }
  auto answered = std::move(open->answered);
  g_signal_handlers_disconnect_by_data(dialog, data);
  delete open;
  gtk_widget_destroy(GTK_WIDGET(dialog));
  answered(std::move(outcome));
}

// Shows the dialog (not modal: it has no owner and must not block the game window) and calls
// `answered` on the event-loop thread once the player has answered.
GtkWidget* open_dialog(const MessageDialog& spec, std::function<void(DialogOutcome)> answered) {
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(spec.icon),
                             GTK_BUTTONS_NONE, "%s", spec.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
  GtkWidget* image = gtk_image_new_from_icon_name(icon_name(spec.icon), GTK_ICON_SIZE_DIALOG);
  gtk_widget_show(image);
  compat::message_dialog_set_image(GTK_MESSAGE_DIALOG(dialog), image);

  auto* open = new OpenDialog{{}, std::move(answered)};
  if (spec.ok_label) open->labels.push_back(*spec.ok_label);
  if (spec.cancel_label) open->labels.push_back(*spec.cancel_label);
  if (open->labels.empty()) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", 0);
    open->labels.push_back(kSystemOkLabel);
  } else {
    for (std::size_t i = 0; i < open->labels.size(); ++i) {
      GtkWidget* button =
          gtk_dialog_add_button(GTK_DIALOG(dialog), open->labels[i].c_str(), static_cast<gint>(i));
      gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
    }
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  if (GtkWidget* first = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), 0)) {
    gtk_widget_grab_focus(first);
  }
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // A full-screen game window must not cover the question.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), open);
  gtk_window_present(GTK_WINDOW(dialog));
  return dialog;
}

}  // namespace

// A task waiting for the player's answer.
struct Dialogs::Waiter {
  std::mutex mutex;
  std::condition_variable done;
  std::optional<DialogOutcome> outcome;
  GtkWidget* dialog = nullptr;  // while it is open; touched on the event-loop thread only

  void answer(DialogOutcome answer) {
    std::lock_guard lock(mutex);
    if (outcome) return;
    outcome = std::move(answer);
    done.notify_all();
  }
};

Result<DialogOutcome> Dialogs::show(const MessageDialog& dialog) {
  if (loop_.on_loop_thread()) {
    GMainLoop* nested = g_main_loop_new(nullptr, FALSE);
    DialogOutcome outcome;
    hotkeys_.suspend_escape();
    open_dialog(dialog, [&outcome, nested](DialogOutcome answer) {
      outcome = std::move(answer);
      g_main_loop_quit(nested);
    });
    g_main_loop_run(nested);
    g_main_loop_unref(nested);
    hotkeys_.resume_escape();
    return outcome;
  }

  auto waiter = std::make_shared<Waiter>();
  {
    std::lock_guard lock(mutex_);
    if (loop_ended_) return DialogOutcome{};
    waiting_.push_back(waiter);
  }
  loop_.invoke([this, dialog, waiter] {
    if (waiter->outcome) return;  // dismissed before it could open
    hotkeys_.suspend_escape();
    waiter->dialog = open_dialog(dialog, [this, waiter](DialogOutcome answer) {
      waiter->dialog = nullptr;
      hotkeys_.resume_escape();
      waiter->answer(std::move(answer));
    });
  });
  DialogOutcome outcome;
  {
    std::unique_lock lock(waiter->mutex);
    waiter->done.wait(lock, [&] { return waiter->outcome.has_value(); });
    outcome = *waiter->outcome;
  }
  std::lock_guard lock(mutex_);
  std::erase(waiting_, waiter);
  return outcome;
}

void Dialogs::dismiss_waiting() {
  std::vector<std::shared_ptr<Waiter>> waiting;
  {
    std::lock_guard lock(mutex_);
    loop_ended_ = true;
    waiting = waiting_;
  }
  for (const std::shared_ptr<Waiter>& waiter : waiting) {
    if (waiter->dialog != nullptr) {
      // Answers through the dialog's own path, which closes it and gives the Esc hotkeys back.
      gtk_dialog_response(GTK_DIALOG(waiter->dialog), GTK_RESPONSE_DELETE_EVENT);
    } else {
      waiter->answer(DialogOutcome{});
    }
  }
}

}  // namespace velkaris::shell::gtk
