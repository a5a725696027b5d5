// What pages read about the game window through the host bridge.
#include <algorithm>

#include "shell/backend/gtk/window.h"

namespace velkaris::shell::gtk {
namespace {

// An explicit light or dark setting in the configuration wins; only kSystem falls through to GTK's
// application-wide dark preference.
bool prefers_dark(const WindowConfig& config) {
  if (config.theme != Theme::kSystem) return config.theme == Theme::kDark;
  gboolean dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  return dark != FALSE;
}

}  // namespace

WindowInfo window_info(GtkWidget* window, const WindowConfig& config, const WindowState& state,
                       PhysicalSize outer_size) {
  WindowInfo info;
  const int factor = gtk_widget_get_scale_factor(window);
  info.outer_size = outer_size;
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(window), &width, &height);
  // GTK reports the size in logical pixels without the window manager's frame: 1280 wide at factor
  // 2 becomes 2560. A negative size is raised to 0 before the cast, which would otherwise wrap it
  // to a huge unsigned number.
  info.inner_size = {static_cast<std::uint32_t>(std::max(width, 0) * factor),
                     static_cast<std::uint32_t>(std::max(height, 0) * factor)};
  if (GdkWindow* gdk_window = gtk_widget_get_window(window);
      gdk_window != nullptr && gtk_widget_get_mapped(window)) {
    // The frame extents take in the window manager's frame, while the origin below is the corner
    // of the content, so the two positions differ by the frame's left and top edges.
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    info.outer_position = {frame.x * factor, frame.y * factor};
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk_window, &x, &y);
    info.inner_position = {x * factor, y * factor};
    info.minimized = (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
  } else if (state.hidden_position) {
    // hide() saved this position in logical pixels, so it is scaled like the others. The frame's
    // offset is not measured here, and the inner position simply repeats the outer one.
    info.outer_position = {state.hidden_position->first * factor,
                           state.hidden_position->second * factor};
    info.inner_position = info.outer_position;
  }
  info.scale_factor = factor;
  info.theme = prefers_dark(config) ? Theme::kDark : Theme::kLight;
  const char* title = gtk_window_get_title(GTK_WINDOW(window));
  info.title = title != nullptr ? title : "";
  info.focused = gtk_window_is_active(GTK_WINDOW(window)) != FALSE;
  info.fullscreen = state.fullscreen;
  info.maximized = gtk_window_is_maximized(GTK_WINDOW(window)) != FALSE;
  // Minimised windows stay "visible" to GTK; only hide() clears it.
  info.visible = gtk_widget_get_visible(window) != FALSE;
  return info;
}

}  // namespace velkaris::shell::gtk
