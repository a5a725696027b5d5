// A GtkMenu published on the session bus as a com.canonical.dbusmenu menu, for the tray hosts
// that draw a StatusNotifierItem's menu themselves.
#pragma once

#include <gtk/gtk.h>

#include <memory>

namespace velkaris::shell::gtk {

class SniMenu {
 public:
  virtual ~SniMenu() = default;
};

// Publishes the items of `menu` under `object_path` on the session bus. The GtkMenu stays the
// one true menu: a choice made through the bus activates its GtkMenuItem, so it ticks and
// reports exactly as a choice in the popped-up menu does, and a tick changed there shows on
// the bus. `menu` must outlive the returned object.
std::unique_ptr<SniMenu> publish_sni_menu(GtkWidget* menu, const char* object_path);

}  // namespace velkaris::shell::gtk
