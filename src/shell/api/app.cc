#include "shell/api/app.h"

#include "shell/api/handles.h"
#include "shell/runtime/runtime.h"

namespace velkaris::shell {

std::optional<Window> App::window(std::string_view label) const {
  if (!runtime_->has_window(label)) return std::nullopt;
  return Handles::window(*runtime_, std::string(label));
}

const AppConfig& App::config() const { return runtime_->context().config; }

const std::string& App::package_description() const {
  return runtime_->context().config.package_description;
}

std::optional<Image> App::default_window_icon() const {
  return runtime_->context().default_window_icon;
}

Result<void> App::add_global_shortcuts(const std::vector<std::string>& shortcuts,
                                       ShortcutHandler handler) const {
  return runtime_->add_global_shortcuts(shortcuts, Handles::listener(std::move(handler)));
}

Result<bool> App::message_dialog(const MessageDialog& dialog) const {
  return runtime_->message_dialog(dialog);
}

Result<void> App::start_program(std::string_view program, std::string_view argument) const {
  return runtime_->backend().start_program(program, argument);
}

Result<void> App::open_in_browser(std::string_view address) const {
  return runtime_->backend().open_with_default_handler(address);
}

void App::spawn_task(std::function<void()> task) const {
  runtime_->backend().spawn_task(std::move(task));
}

void App::exit(int exit_code) const { runtime_->exit(exit_code); }

void App::sleep(std::chrono::milliseconds duration) const { runtime_->backend().sleep(duration); }

void App::write_stderr(std::string_view text) const { runtime_->backend().write_stderr(text); }

}  // namespace velkaris::shell
