#include "shell/api/app.h"
#include "shell/common/fatal.h"
#include "shell/runtime/runtime.h"

namespace velkaris::shell {

App WebView::app() const { return App(runtime_); }

Window WebView::window() const {
  if (!runtime_->has_window(label_)) {
    // Web views live inside their windows; one without a window means the shell lost track.
    fatal_platform("the web view \"" + label_ + "\" has no window");
  }
  return Window(runtime_, label_);
}

Result<void> WebView::eval(std::string_view script) const {
  return runtime_->on_window(label_, &BackendWindow::eval, script);
}

Result<void> WebView::reload(std::string_view reload_script) const {
  return runtime_->on_window(label_, &BackendWindow::reload, reload_script);
}

Result<std::string> WebView::url() const {
  return runtime_->on_window(label_, &BackendWindow::url);
}

Result<void> WebView::with_native(const std::function<void(NativeWebView&)>& function) const {
  return runtime_->on_window(label_, &BackendWindow::with_native, function);
}

}  // namespace velkaris::shell
