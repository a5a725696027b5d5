#include "shell/api/app.h"
#include "shell/runtime/runtime.h"

namespace velkaris::shell {

App Window::app() const { return App(runtime_); }
WebView Window::webview() const { return WebView(runtime_, label_); }

Result<void> Window::show() const { return runtime_->on_window(label_, &BackendWindow::show); }
Result<void> Window::hide() const { return runtime_->on_window(label_, &BackendWindow::hide); }
Result<void> Window::set_position(PhysicalPosition outer_top_left) const {
  return runtime_->on_window(label_, &BackendWindow::set_position, outer_top_left);
}
Result<Monitor> Window::current_monitor() const {
  return runtime_->on_window(label_, &BackendWindow::current_monitor);
}
Result<PhysicalSize> Window::outer_size() const {
  return runtime_->on_window(label_, &BackendWindow::outer_size);
}
Result<bool> Window::flag(WindowFlag flag) const { return runtime_->window_flag(label_, flag); }
Result<void> Window::set_flag(WindowFlag flag, bool value) const {
  return runtime_->set_window_flag(label_, flag, value);
}
Result<void> Window::maximize() const {
  return runtime_->on_window(label_, &BackendWindow::maximize);
}
Result<void> Window::minimize() const {
  return runtime_->on_window(label_, &BackendWindow::minimize);
}
Result<void> Window::unminimize() const {
  return runtime_->on_window(label_, &BackendWindow::unminimize);
}
Result<bool> Window::is_fullscreen() const {
  return runtime_->on_window(label_, &BackendWindow::is_fullscreen);
}
Result<void> Window::set_fullscreen(bool fullscreen) const {
  return runtime_->on_window(label_, &BackendWindow::set_fullscreen, fullscreen);
}
Result<std::string> Window::title() const {
  return runtime_->on_window(label_, &BackendWindow::title);
}
Result<void> Window::set_title(std::string_view title) const {
  return runtime_->on_window(label_, &BackendWindow::set_title, title);
}
Result<bool> Window::is_visible() const {
  return runtime_->on_window(label_, &BackendWindow::is_visible);
}
Result<void> Window::set_foreground() const {
  return runtime_->on_window(label_, &BackendWindow::set_foreground);
}

}  // namespace velkaris::shell
