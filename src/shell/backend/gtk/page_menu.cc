/*
 * Turns a page's menu description into a tree of GTK menus and pops it up under a made-up button
 * press. Each item without a submenu carries its own record of sink, source and handle, and
 * activating it passes that record's choice to the sink. The caller builds first, then pops up the
 * widget it got back.
 */
#include "shell/backend/gtk/page_menu.h"

namespace velkaris::shell::gtk {
namespace {

// The menu item owns this record and frees it with its object data; the sink is only borrowed.
struct ItemChoice {
  EventSink* sink = nullptr;
  PageMenuChoice choice;
};

void on_activate(GtkMenuItem* item, gpointer) {
  // For a check item GTK has flipped the tick in its class handler, which runs first.
  auto* chosen = static_cast<ItemChoice*>(g_object_get_data(G_OBJECT(item), "velkaris-choice"));
  if (chosen != nullptr) chosen->sink->page_menu_event(chosen->choice);
}

// Calls itself for each submenu with the same `source`, so a choice at any depth names the same
// menu.
void add_items(GtkWidget* menu, const std::vector<PageMenuEntry>& entries, std::uint64_t source,
               EventSink& sink) {
  for (const PageMenuEntry& entry : entries) {
    GtkWidget* item = entry.kind == PageMenuEntry::Kind::kCheck
                          ? gtk_check_menu_item_new_with_label(entry.text.c_str())
                          : gtk_menu_item_new_with_label(entry.text.c_str());
    if (entry.kind == PageMenuEntry::Kind::kCheck) {
      // Set before the handler is connected: changing the tick emits "activate", which would
      // otherwise report a choice nobody made.
      gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), entry.checked ? TRUE : FALSE);
    }
    gtk_widget_set_sensitive(item, entry.enabled ? TRUE : FALSE);
    if (entry.kind == PageMenuEntry::Kind::kSubmenu) {
      GtkWidget* submenu = gtk_menu_new();
      add_items(submenu, entry.items, source, sink);
      gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    } else {
      g_object_set_data_full(G_OBJECT(item), "velkaris-choice",
                             new ItemChoice{&sink, PageMenuChoice{source, entry.handle}},
                             [](gpointer data) { delete static_cast<ItemChoice*>(data); });
      g_signal_connect(item, "activate", G_CALLBACK(on_activate), nullptr);
    }
    gtk_widget_show(item);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
}

}  // namespace

GtkWidget* build_page_menu(const PageMenu& menu, EventSink& sink) {
  GtkWidget* widget = gtk_menu_new();
  // A new menu's reference is floating; sinking it gives the caller one to release.
  g_object_ref_sink(widget);
  add_items(widget, menu.items, menu.source, sink);
  return widget;
}

Result<void> pop_up_page_menu(GtkWidget* menu, GdkWindow* over, GdkRectangle at) {
  GdkDisplay* display = gdk_window_get_display(over);
  GdkEvent* press = gdk_event_new(GDK_BUTTON_PRESS);
  // gdk_event_free() drops a reference to the event's window, so the event needs its own.
  press->button.window = GDK_WINDOW(g_object_ref(over));
  press->button.time = GDK_CURRENT_TIME;
  press->button.button = GDK_BUTTON_SECONDARY;
  press->button.x = at.x;
  press->button.y = at.y;
  int root_x = at.x;
  int root_y = at.y;
  gdk_window_get_root_coords(over, at.x, at.y, &root_x, &root_y);
  press->button.x_root = root_x;
  press->button.y_root = root_y;
  gdk_event_set_device(press, gdk_seat_get_pointer(gdk_display_get_default_seat(display)));
  // With both anchors north-west, the menu's top-left corner meets that of `at`: for x 40, y 30 it
  // opens there if it fits.
  gtk_menu_popup_at_rect(GTK_MENU(menu), over, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                         press);
  gdk_event_free(press);
  gdk_display_flush(display);
  // GTK leaves a menu that could not grab the pointer and keyboard unshown.
  if (!gtk_widget_get_visible(menu)) {
    return make_error("the menu could not take the pointer (another program holds it)");
  }
  return success();
}

}  // namespace velkaris::shell::gtk
