// The tray icon as a StatusNotifierItem: an object on the session bus that the desktop's
// StatusNotifierWatcher lists and its tray hosts (KDE, GNOME's AppIndicator extension, XFCE,
// Cinnamon, MATE, sway bars) draw, with its menu published over dbusmenu.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/common/geometry.h"

namespace velkaris::shell::gtk {

struct SniItemSpec {
  std::string id;     // what hosts group and remember the item by
  std::string title;  // the tooltip and the item's title
  std::optional<Image> icon;
  GtkWidget* menu = nullptr;  // published when set; must outlive the item
  // Hosts open the menu on a left click instead of asking for Activate.
  bool menu_on_left_click = false;
};

// What a host asks of the item, at a position on the screen.
enum class SniRequest { kActivate, kSecondaryActivate, kContextMenu };

struct SniItemCallbacks {
  // Registered with a watcher that has a host, or no longer: while it is not, the item shows
  // nowhere.
  std::function<void()> on_registration_changed;
  std::function<void(SniRequest, int x, int y)> on_request;
};

class SniItem {
 public:
  virtual ~SniItem() = default;
  // Whether a watcher has taken the item and says it has a host that shows it.
  virtual bool registered() const = 0;
  // Whether the item has an answer yet: it is registered, or there is no watcher, no bus, or
  // the watcher refused or did not answer. Until then, neither way of showing the icon is known
  // to be the right one.
  virtual bool settled() const = 0;
};

// Connects to the session bus and follows the watcher from then on: the item registers each time
// a watcher appears, and is no longer registered when it goes away. Nothing here blocks: every
// answer arrives through `callbacks` on the event-loop thread.
std::unique_ptr<SniItem> start_sni_item(SniItemSpec spec, SniItemCallbacks callbacks);

}  // namespace velkaris::shell::gtk
