// What pages read about the game window through the host bridge.
#include <algorithm>

#include "shell/gtk/frame_extents.h"
#include "shell/gtk/window.h"

namespace velkaris::shell::gtk {
namespace {

bool prefers_dark(const WindowConfig& config) {
  if (config.theme != Theme::kSystem) return config.theme == Theme::kDark;
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark != FALSE;
}

}  // namespace

Result<WindowInfo> GameWindow::info() {
  WindowInfo info;
  const int factor = scale();
  info.outer_size = VELKARIS_TRY(outer_size());
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
  info.inner_size = {static_cast<std::uint32_t>(std::max(width, 0) * factor),
                     static_cast<std::uint32_t>(std::max(height, 0) * factor)};
  if (GdkWindow* window = gdk_window(); window != nullptr && gtk_widget_get_mapped(window_)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    info.outer_position = {frame.x * factor, frame.y * factor};
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    info.inner_position = {x * factor, y * factor};
    info.minimized = (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  } else if (hidden_position_) {
    info.outer_position = {hidden_position_->first * factor, hidden_position_->second * factor};
    info.inner_position = info.outer_position;
  }
  info.scale_factor = factor;
  info.theme = prefers_dark(config_) ? Theme::kDark : Theme::kLight;
  info.title = title().value_or("");
  info.closable = gtk_window_get_deletable(GTK_WINDOW(window_)) != FALSE;
  info.decorated = gtk_window_get_decorated(GTK_WINDOW(window_)) != FALSE;
  info.focused = gtk_window_is_active(GTK_WINDOW(window_)) != FALSE;
  info.fullscreen = fullscreen_;
  info.maximizable = maximizable_;
  info.maximized = gtk_window_is_maximized(GTK_WINDOW(window_)) != FALSE;
  info.minimizable = config_.minimizable;
  info.resizable = resizable_;
  info.visible = is_visible().value_or(false);
  return info;
}

Result<void> GameWindow::unmaximize() {
  maximize_pending_ = false;
  gtk_window_unmaximize(GTK_WINDOW(window_));
  return success();
}

Result<Rect> GameWindow::webview_bounds() {
  GtkAllocation allocation;
  gtk_widget_get_allocation(page_->widget(), &allocation);
  const int factor = scale();
  return Rect{{allocation.x * factor, allocation.y * factor},
              {static_cast<std::uint32_t>(std::max(allocation.width, 0) * factor),
               static_cast<std::uint32_t>(std::max(allocation.height, 0) * factor)}};
}

}  // namespace velkaris::shell::gtk
