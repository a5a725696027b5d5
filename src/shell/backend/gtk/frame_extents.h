// The window manager's frame around a window, also before the window was ever mapped.
#pragma once

#include <gtk/gtk.h>

namespace velkaris::shell::gtk {

struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

// The frame in GDK (logical) pixels. For a window that is not mapped it asks the window
// manager for its estimate (_NET_REQUEST_FRAME_EXTENTS) and waits briefly for the answer;
// with no window manager, or none that answers, the frame is empty.
FrameExtents frame_extents(GtkWidget* window);

}  // namespace velkaris::shell::gtk
