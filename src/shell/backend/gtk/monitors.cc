// The monitors and the pointer in physical pixels.
#include "shell/backend/gtk/monitors.h"

namespace velkaris::shell::gtk {

// Position and size are both multiplied by the monitor's own integer factor: logical 1920x1080 at
// (1920, 0) with factor 2 becomes 3840x2160 at (3840, 0).
Monitor describe_monitor(GdkMonitor* monitor) {
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  const int factor = gdk_monitor_get_scale_factor(monitor);
  Monitor result;
  // GDK may know no model; the name then keeps its default, as a std::string must not be assigned
  // a null pointer.
  if (const char* model = gdk_monitor_get_model(monitor)) result.name = model;
  result.position = {geometry.x * factor, geometry.y * factor};
  result.size = {static_cast<std::uint32_t>(geometry.width * factor),
                 static_cast<std::uint32_t>(geometry.height * factor)};
  result.scale_factor = factor;
  return result;
}

std::vector<Monitor> all_monitors() {
  GdkDisplay* display = gdk_display_get_default();
  std::vector<Monitor> monitors;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    monitors.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
  }
  return monitors;
}

std::optional<Monitor> primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  // Still null only when the display has no monitors.
  if (monitor == nullptr) return std::nullopt;
  return describe_monitor(monitor);
}

Result<PhysicalPosition> cursor_position() {
  GdkDisplay* display = gdk_display_get_default();
  // A compositor may have no seat at all (a headless one).
  GdkSeat* seat = gdk_display_get_default_seat(display);
  // Without a seat the pointer is null too, so both cases end in the one error below.
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  if (pointer == nullptr) return make_error("there is no pointer");
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  // The same factor describe_monitor applies to this monitor, so the point stays inside its
  // physical rectangle: logical x 2000 at factor 2 gives 4000.
  const int factor = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
  return PhysicalPosition{x * factor, y * factor};
}

}  // namespace velkaris::shell::gtk
