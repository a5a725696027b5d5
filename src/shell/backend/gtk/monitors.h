// The monitors and the pointer as pages and windows see them: in physical pixels, where GDK
// reports logical ones and a scale factor.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "shell/backend/backend.h"

namespace velkaris::shell::gtk {

Monitor describe_monitor(GdkMonitor* monitor);

std::vector<Monitor> all_monitors();
// The display's primary monitor; the first one when the display names none.
std::optional<Monitor> primary_monitor();
Result<PhysicalPosition> cursor_position();

}  // namespace velkaris::shell::gtk
