// Native menus and the XEmbed tray icon (GtkStatusIcon).
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shell/backend.h"

namespace velkaris::shell::gtk {

class Tray final : public BackendTray {
 public:
  explicit Tray(EventSink& sink) : sink_(sink) {}
  ~Tray() override;
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  Result<std::uint64_t> create_menu_item(const MenuItemSpec& spec) override;
  Result<std::uint64_t> create_menu(const std::vector<std::uint64_t>& items) override;
  // Never fails for want of a tray host: the icon appears when one turns up.
  Result<void> create_icon(const TraySpec& spec) override;

 private:
  struct Item {
    GtkWidget* widget = nullptr;
    std::string id;
    bool in_menu = false;
  };
  struct Icon {
    Tray* tray = nullptr;
    std::string id;
    GtkStatusIcon* status_icon = nullptr;
    GtkWidget* menu = nullptr;
    bool menu_on_left_click = false;
  };

  static void on_activate(GtkMenuItem* item, gpointer self);
  static gboolean on_button(GtkStatusIcon* status_icon, GdkEventButton* event, gpointer icon);

  EventSink& sink_;
  std::uint64_t next_handle_ = 1;
  std::map<std::uint64_t, Item> items_;
  std::map<std::uint64_t, GtkWidget*> menus_;
  std::vector<std::unique_ptr<Icon>> icons_;
};

}  // namespace velkaris::shell::gtk
