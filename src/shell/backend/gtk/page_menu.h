// Menus that pages made, as GtkMenus: built from the host's copy of the page's menu, each
// choice reported to the sink as the page's, never as the application's own menu event.
#pragma once

#include <gtk/gtk.h>

#include "shell/backend/backend.h"

namespace velkaris::shell::gtk {

// A new GtkMenu (owned by the caller: gtk_widget_destroy, then g_object_unref) holding
// `menu`'s items, check items and submenus. Choosing an item reports it to `sink`, which
// must outlive the menu.
GtkWidget* build_page_menu(const PageMenu& menu, EventSink& sink);

// Pops `menu` up at `at` (logical pixels in `over`), as if a press there had asked for it: a
// menu grabs the pointer of the press that opened it, and a call from a page comes without
// one. An error when the menu could not take the pointer (another grab holds it).
Result<void> pop_up_page_menu(GtkWidget* menu, GdkWindow* over, GdkRectangle at);

}  // namespace velkaris::shell::gtk
