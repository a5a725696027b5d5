// Library-version differences and deprecated-but-needed calls, kept in one place so the rest of
// the backend compiles warning-free against any supported GTK 3 / WebKitGTK 4.1.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string_view>

namespace velkaris::shell::gtk::compat {

// Hands a script to the page without waiting for its result.
void evaluate_script(WebKitWebView* view, std::string_view script);

// GtkStatusIcon is deprecated in GTK 3 but is the only GTK-native way to an XEmbed tray icon
// with real press and release events.
GtkStatusIcon* status_icon_new_from_pixbuf(GdkPixbuf* pixbuf);
GtkStatusIcon* status_icon_new();
void status_icon_set_tooltip(GtkStatusIcon* icon, const char* text);       // nullptr: none
void status_icon_set_from_pixbuf(GtkStatusIcon* icon, GdkPixbuf* pixbuf);  // nullptr: none
void status_icon_set_title(GtkStatusIcon* icon, const char* title);
void status_icon_set_name(GtkStatusIcon* icon, const char* name);
void status_icon_set_visible(GtkStatusIcon* icon, bool visible);
bool status_icon_is_embedded(GtkStatusIcon* icon);
// The icon's rectangle on the screen, in GDK (logical) coordinates; false when unknown.
bool status_icon_area(GtkStatusIcon* icon, GdkRectangle* area);

// GtkMessageDialog shows no icon of its own since GTK 3.12 unless one is set explicitly.
void message_dialog_set_image(GtkMessageDialog* dialog, GtkWidget* image);

}  // namespace velkaris::shell::gtk::compat
