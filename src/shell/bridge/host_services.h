// What the bridge needs of the application that runs it, and no more: the runtime implements
// it and hands itself to the bridge's Host. The bridge never sees the runtime itself, so that
// it cannot come to depend on the windows' bookkeeping, the event queue or the hooks.
#pragma once

#include <memory>
#include <string_view>

#include "shell/backend/backend.h"
#include "shell/common/command.h"
#include "shell/common/context.h"
#include "shell/common/dialog.h"
#include "shell/common/result.h"
#include "shell/common/shortcut.h"
#include "shell/common/window_flags.h"

namespace velkaris::shell::bridge {

class HostServices {
 public:
  virtual Backend& backend() = 0;
  virtual const Context& context() const = 0;
  virtual bool has_service(Service service) const = 0;
  // The backend's object for the window `label`; an error once it has been destroyed.
  virtual Result<BackendWindow*> backend_window(std::string_view label) = 0;
  virtual Result<void> close_window(std::string_view label) = 0;
  // The window's attributes of common/window_flags.h, as the application keeps them.
  virtual Result<bool> window_flag(std::string_view label, WindowFlag flag) = 0;
  virtual Result<void> set_window_flag(std::string_view label, WindowFlag flag, bool value) = 0;
  // Shown through the dialog service; whether the player chose the accepting button.
  virtual Result<bool> message_dialog(const MessageDialog& dialog) = 0;
  // Hotkeys of pages, registered with the backend beside the application's own; their presses
  // reach the hotkey service's handler (and, through the bridge, the page).
  virtual Result<void> register_shortcut(const Shortcut& shortcut) = 0;
  virtual Result<void> unregister_shortcut(const Shortcut& shortcut) = 0;
  virtual bool shortcut_registered(const Shortcut& shortcut) const = 0;
  // The application's own commands (names without a family).
  virtual const CommandHandler& command_handler() const = 0;
  // Expires when the application has ended: an answer from the system that arrives after
  // that is dropped.
  virtual std::weak_ptr<const void> lifetime() const = 0;

 protected:
  ~HostServices() = default;
};

}  // namespace velkaris::shell::bridge
