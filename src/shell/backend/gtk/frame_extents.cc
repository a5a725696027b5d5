/*
 * Measures the window manager's borders around an X11 window, in logical pixels. A mapped window
 * is measured from GDK's geometry. For one not yet mapped, the property with the window manager's
 * figures is read, and if it is missing, requested and polled for.
 */
#include "shell/backend/gtk/frame_extents.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <optional>
#include <thread>

namespace velkaris::shell::gtk {
namespace {

std::optional<FrameExtents> read_net_frame_extents(Display* display, ::Window xid, int scale) {
  Atom atom = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, xid, atom, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success) {
    return std::nullopt;
  }
  std::optional<FrameExtents> extents;
  // The call also reports Success when the property does not exist, with type None, so the type,
  // format and count decide. Xlib hands out format 32 data as an array of long, even where long
  // has 64 bits. The order is left, right, top, bottom, in device pixels: at scale 2 a top of 74
  // becomes 37.
  if (type == XA_CARDINAL && format == 32 && count == 4 && data != nullptr) {
    const auto* values = reinterpret_cast<const long*>(data);
    extents =
        FrameExtents{static_cast<int>(values[0]) / scale, static_cast<int>(values[1]) / scale,
                     static_cast<int>(values[2]) / scale, static_cast<int>(values[3]) / scale};
  }
  if (data != nullptr) XFree(data);
  return extents;
}

}  // namespace

FrameExtents frame_extents(GtkWidget* window) {
  GdkWindow* gdk_window = gtk_widget_get_window(window);
  // A widget has no GdkWindow until it is realized; until then the frame is empty.
  if (gdk_window == nullptr || !GDK_IS_X11_WINDOW(gdk_window)) return {};
  const int scale = gdk_window_get_scale_factor(gdk_window);
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const ::Window xid = GDK_WINDOW_XID(gdk_window);

  if (gtk_widget_get_mapped(window)) {
    GdkRectangle frame;
    gdk_window_get_frame_extents(gdk_window, &frame);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdk_window, &x, &y);
    const int width = gdk_window_get_width(gdk_window);
    const int height = gdk_window_get_height(gdk_window);
    // With a frame at x 100, 810 wide, and contents at x 105, 800 wide, left is 105 - 100 = 5 and
    // right is 100 + 810 - 105 - 800 = 5.
    return FrameExtents{x - frame.x, frame.x + frame.width - x - width, y - frame.y,
                        frame.y + frame.height - y - height};
  }

  if (auto known = read_net_frame_extents(display, xid, scale)) return *known;
  GdkScreen* screen = gdk_window_get_screen(gdk_window);
  // Without this check, a window manager that does not know the request would cost the whole wait
  // below.
  if (!gdk_x11_screen_supports_net_wm_hint(
          screen, gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
    return {};
  }
  XEvent request = {};
  request.xclient.type = ClientMessage;
  request.xclient.window = xid;
  request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  request.xclient.format = 32;
  XSendEvent(display, GDK_WINDOW_XID(gdk_screen_get_root_window(screen)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  // Pushes the request out to the server before the first sleep; it could otherwise sit in Xlib's
  // buffer.
  XSync(display, False);
  // The window manager answers with a property change; a short wait is enough on a live
  // desktop and bounds the cost when it never answers.
  for (int attempt = 0; attempt < 50; ++attempt) {
    // At most 50 sleeps of 4 ms, about 200 ms, during which the calling thread is blocked. The
    // property is read straight from the server, so no event loop has to run.
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    if (auto answered = read_net_frame_extents(display, xid, scale)) return *answered;
  }
  return {};
}

}  // namespace velkaris::shell::gtk
