#include "shell/backend/gtk/compat.h"

#include <cstring>
#include <string>

namespace velkaris::shell::gtk::compat {
namespace {

// A status icon's window is a GtkPlug, and the tray host, not GDK, maps it. GDK answers that
// MapNotify with a thaw of the window's toplevel updates that it never froze; the thaw is
// refused by its own check, which logs "gdk_window_thaw_toplevel_updates: assertion ... failed"
// on every start with a tray. Nothing is wrong but the count, so only that one message is
// dropped; every other message of GDK's goes to GLib's default handler as before.
void quiet_the_plug_map_thaw() {
  static const guint handler = g_log_set_handler(
      "Gdk", G_LOG_LEVEL_CRITICAL,
      [](const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
        if (message != nullptr && std::strstr(message, "gdk_window_thaw_toplevel_updates") &&
            std::strstr(message, "update_and_descendants_freeze_count > 0")) {
          return;
        }
        g_log_default_handler(domain, level, message, nullptr);
      },
      nullptr);
  (void)handler;
}

}  // namespace

void evaluate_script(WebKitWebView* view, std::string_view script) {
#if WEBKIT_CHECK_VERSION(2, 40, 0)
  webkit_web_view_evaluate_javascript(view, script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
#else
  const std::string source(script);
  webkit_web_view_run_javascript(view, source.c_str(), nullptr, nullptr, nullptr);
#endif
}

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkStatusIcon* status_icon_new_from_pixbuf(GdkPixbuf* pixbuf) {
  quiet_the_plug_map_thaw();
  return gtk_status_icon_new_from_pixbuf(pixbuf);
}

GtkStatusIcon* status_icon_new() {
  quiet_the_plug_map_thaw();
  return gtk_status_icon_new();
}

void status_icon_set_tooltip(GtkStatusIcon* icon, const char* text) {
  gtk_status_icon_set_tooltip_text(icon, text);
}

void status_icon_set_title(GtkStatusIcon* icon, const char* title) {
  gtk_status_icon_set_title(icon, title);
}

void status_icon_set_name(GtkStatusIcon* icon, const char* name) {
  gtk_status_icon_set_name(icon, name);
}

void status_icon_set_visible(GtkStatusIcon* icon, bool visible) {
  gtk_status_icon_set_visible(icon, visible ? TRUE : FALSE);
}

bool status_icon_is_embedded(GtkStatusIcon* icon) {
  return gtk_status_icon_is_embedded(icon) != FALSE;
}

void status_icon_set_from_pixbuf(GtkStatusIcon* icon, GdkPixbuf* pixbuf) {
  gtk_status_icon_set_from_pixbuf(icon, pixbuf);
}

bool status_icon_area(GtkStatusIcon* icon, GdkRectangle* area) {
  return gtk_status_icon_get_geometry(icon, nullptr, area, nullptr) != FALSE;
}

void message_dialog_set_image(GtkMessageDialog* dialog, GtkWidget* image) {
  gtk_message_dialog_set_image(dialog, image);
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace velkaris::shell::gtk::compat
