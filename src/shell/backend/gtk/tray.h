// The application's menus and its tray icon on Linux.
#pragma once

#include <memory>

#include "shell/backend/backend.h"

namespace velkaris::shell::gtk {

// Menus as GtkMenus; the icon as a StatusNotifierItem (menu over dbusmenu) while the session
// bus has a StatusNotifierWatcher, as an XEmbed tray icon (GtkStatusIcon) while it has none.
std::unique_ptr<BackendTray> create_tray(EventSink& sink);

}  // namespace velkaris::shell::gtk
