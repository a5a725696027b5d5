// The application's menus and its tray icon on Linux.
#pragma once

#include <memory>

#include "shell/backend.h"

namespace velkaris::shell::gtk {

// Menus as GtkMenus and the icon as an XEmbed tray icon (GtkStatusIcon).
std::unique_ptr<BackendTray> create_xembed_tray(EventSink& sink);

}  // namespace velkaris::shell::gtk
