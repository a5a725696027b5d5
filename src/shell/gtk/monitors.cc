// The host operations pages call through the bridge, on GTK.
#include <gtk/gtk.h>

#include "shell/gtk/file_dialogs.h"
#include "shell/gtk/gtk_backend.h"
#include "shell/gtk/notifications.h"
#include "shell/gtk/page_bridge.h"

namespace velkaris::shell::gtk {

std::string GtkBackend::bridge_transport_script() const { return gtk::bridge_transport_script(); }

Result<WindowInfo> GtkBackend::window_info(std::string_view label) {
  GameWindow* window = VELKARIS_TRY(find(label));
  return window->info();
}

Result<std::vector<Monitor>> GtkBackend::available_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

Result<std::optional<Monitor>> GtkBackend::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor == nullptr) return std::optional<Monitor>();
  return std::optional<Monitor>(describe_monitor(monitor));
}

Result<PhysicalPosition> GtkBackend::cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  if (pointer == nullptr) return make_error("there is no pointer");
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  const int factor = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PhysicalPosition{x * factor, y * factor};
}

Result<void> GtkBackend::unmaximize(std::string_view label) {
  GameWindow* window = VELKARIS_TRY(find(label));
  Result<void> done = window->unmaximize();
  gdk_display_flush(gdk_display_get_default());
  return done;
}

Result<Rect> GtkBackend::webview_bounds(std::string_view label) {
  GameWindow* window = VELKARIS_TRY(find(label));
  return window->webview_bounds();
}

Result<void> GtkBackend::toggle_devtools(std::string_view label) {
  GameWindow* window = VELKARIS_TRY(find(label));
  window->page().toggle_devtools();
  return success();
}

Result<std::optional<std::vector<std::string>>> GtkBackend::show_file_dialog(
    const FileDialog& dialog) {
  return run_file_dialog(dialog, *hotkeys_);
}

Result<void> GtkBackend::unregister_shortcut(const Shortcut& shortcut) {
  return hotkeys_->remove(shortcut);
}

Result<std::uint32_t> GtkBackend::show_notification(const Notification& notification) {
  return gtk::show_notification(app_name_, notification);
}

Result<void> GtkBackend::close_notification(std::uint32_t id) {
  return gtk::close_notification(id);
}

}  // namespace velkaris::shell::gtk
