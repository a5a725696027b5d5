#include "shell/backend/gtk/sni_menu.h"

#include <libdbusmenu-glib/menuitem.h>
#include <libdbusmenu-glib/server.h>

#include <string>
#include <vector>

namespace velkaris::shell::gtk {
namespace {

// dbusmenu reads an underscore as the mark of a mnemonic; a GtkMenuItem made with a plain label
// shows it as it is, and so must the host.
std::string escape_mnemonics(const char* label) {
  std::string escaped;
  for (const char* c = label; c != nullptr && *c != '\0'; ++c) {
    if (*c == '_') escaped += '_';
    escaped += *c;
  }
  return escaped;
}

int toggle_state(GtkWidget* widget) {
  return gtk_check_menu_item_get_active(GTK_CHECK_MENU_ITEM(widget))
             ? DBUSMENU_MENUITEM_TOGGLE_STATE_CHECKED
             : DBUSMENU_MENUITEM_TOGGLE_STATE_UNCHECKED;
}

class PublishedMenu final : public SniMenu {
 public:
  PublishedMenu(GtkWidget* menu, const char* object_path)
      : server_(dbusmenu_server_new(object_path)), root_(dbusmenu_menuitem_new()) {
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* child = children; child != nullptr; child = child->next) {
      if (GTK_IS_MENU_ITEM(child->data)) add(GTK_WIDGET(child->data));
    }
    g_list_free(children);
    dbusmenu_server_set_root(server_, root_);
  }

  ~PublishedMenu() override {
    for (const Entry& entry : entries_) {
      g_signal_handlers_disconnect_by_data(entry.widget, this);
      g_signal_handlers_disconnect_by_data(entry.item, this);
    }
    // The server goes first so that no host reads the tree while it is taken apart.
    g_object_unref(server_);
    g_object_unref(root_);
  }

 private:
  struct Entry {
    GtkWidget* widget = nullptr;
    DbusmenuMenuitem* item = nullptr;
  };

  void add(GtkWidget* widget) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    dbusmenu_menuitem_property_set(
        item, DBUSMENU_MENUITEM_PROP_LABEL,
        escape_mnemonics(gtk_menu_item_get_label(GTK_MENU_ITEM(widget))).c_str());
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_ENABLED,
                                        gtk_widget_get_sensitive(widget));
    dbusmenu_menuitem_property_set_bool(item, DBUSMENU_MENUITEM_PROP_VISIBLE, TRUE);
    if (GTK_IS_CHECK_MENU_ITEM(widget)) {
      dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_TOGGLE_TYPE,
                                     DBUSMENU_MENUITEM_TOGGLE_CHECK);
      dbusmenu_menuitem_property_set_int(item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                         toggle_state(widget));
      g_signal_connect(widget, "toggled", G_CALLBACK(on_toggled), this);
    }
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED, G_CALLBACK(on_clicked), this);
    // The root holds the item from here on; it is released with the root.
    dbusmenu_menuitem_child_append(root_, item);
    g_object_unref(item);
    entries_.push_back(Entry{widget, item});
  }

  static void on_clicked(DbusmenuMenuitem* item, guint /*timestamp*/, gpointer data) {
    auto* self = static_cast<PublishedMenu*>(data);
    for (const Entry& entry : self->entries_) {
      // A check item's tick flips in GTK's own handler, which "toggled" then carries here.
      if (entry.item == item) gtk_menu_item_activate(GTK_MENU_ITEM(entry.widget));
    }
  }

  static void on_toggled(GtkCheckMenuItem* widget, gpointer data) {
    auto* self = static_cast<PublishedMenu*>(data);
    for (const Entry& entry : self->entries_) {
      if (entry.widget == GTK_WIDGET(widget)) {
        dbusmenu_menuitem_property_set_int(entry.item, DBUSMENU_MENUITEM_PROP_TOGGLE_STATE,
                                           toggle_state(entry.widget));
      }
    }
  }

  DbusmenuServer* server_;
  DbusmenuMenuitem* root_;
  std::vector<Entry> entries_;
};

}  // namespace

std::unique_ptr<SniMenu> publish_sni_menu(GtkWidget* menu, const char* object_path) {
  return std::make_unique<PublishedMenu>(menu, object_path);
}

}  // namespace velkaris::shell::gtk
