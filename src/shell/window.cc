#include "shell/app.h"
#include "shell/runtime.h"

namespace velkaris::shell {

App Window::app() const { return App(runtime_); }
WebView Window::webview() const { return WebView(runtime_, label_); }

Result<void> Window::show() const { return runtime_->backend().show(label_); }
Result<void> Window::hide() const { return runtime_->backend().hide(label_); }
Result<void> Window::set_position(PhysicalPosition outer_top_left) const {
  return runtime_->backend().set_position(label_, outer_top_left);
}
Result<Monitor> Window::current_monitor() const {
  return runtime_->backend().current_monitor(label_);
}
Result<PhysicalSize> Window::outer_size() const { return runtime_->backend().outer_size(label_); }
Result<bool> Window::is_maximizable() const { return runtime_->backend().is_maximizable(label_); }
Result<void> Window::set_maximizable(bool maximizable) const {
  return runtime_->backend().set_maximizable(label_, maximizable);
}
Result<void> Window::maximize() const { return runtime_->backend().maximize(label_); }
Result<void> Window::set_resizable(bool resizable) const {
  return runtime_->backend().set_resizable(label_, resizable);
}
Result<bool> Window::is_fullscreen() const { return runtime_->backend().is_fullscreen(label_); }
Result<void> Window::set_fullscreen(bool fullscreen) const {
  return runtime_->backend().set_fullscreen(label_, fullscreen);
}
Result<std::string> Window::title() const { return runtime_->backend().title(label_); }
Result<void> Window::set_title(std::string_view title) const {
  return runtime_->backend().set_title(label_, title);
}
Result<bool> Window::is_visible() const { return runtime_->backend().is_visible(label_); }
Result<void> Window::set_foreground() const { return runtime_->backend().set_foreground(label_); }

}  // namespace velkaris::shell
