// The game's permission table: the host operations that pages in the game window may call.
// The shell checks calls against it; what it holds is the game's own choice.
//
// Operation names are "<family>|<operation>". Each one here has a grant for the application's
// own local pages and a grant for the game site's pages, both in the game window only; the
// site's URL pattern is supplied when the table is compiled, because the site is a build-time
// choice. Every operation not listed is refused, and nothing is denied explicitly.
#pragma once

#include <array>
#include <string_view>

#include "client/game_window.h"
#include "shell/policy/permissions.h"

namespace velkaris::client {

using shell::bridge::GrantEntry;
using shell::bridge::PageKind;
using shell::bridge::PermissionEntry;

inline constexpr std::array<GrantEntry, 2> kLocalAndSite = {
    GrantEntry{PageKind::kLocal, kGameWindowLabel},
    GrantEntry{PageKind::kRemote, kGameWindowLabel},
};

inline constexpr auto kPermissionTable = std::to_array<PermissionEntry>({
    // Application information.
    {"app|name", kLocalAndSite},
    {"app|version", kLocalAndSite},
    {"app|platform_version", kLocalAndSite},
    // Dialogs.
    {"dialog|ask", kLocalAndSite},
    {"dialog|confirm", kLocalAndSite},
    {"dialog|message", kLocalAndSite},
    {"dialog|open", kLocalAndSite},
    {"dialog|save", kLocalAndSite},
    // Events.
    {"event|emit", kLocalAndSite},
    {"event|emit_to", kLocalAndSite},
    {"event|listen", kLocalAndSite},
    {"event|unlisten", kLocalAndSite},
    // System-wide hotkeys.
    {"global_shortcut|register", kLocalAndSite},
    {"global_shortcut|unregister", kLocalAndSite},
    {"global_shortcut|is_registered", kLocalAndSite},
    // Images.
    {"image|from_bytes", kLocalAndSite},
    {"image|from_path", kLocalAndSite},
    {"image|new", kLocalAndSite},
    {"image|rgba", kLocalAndSite},
    {"image|size", kLocalAndSite},
    // Menus.
    {"menu|new", kLocalAndSite},
    {"menu|create_default", kLocalAndSite},
    {"menu|get", kLocalAndSite},
    {"menu|append", kLocalAndSite},
    {"menu|prepend", kLocalAndSite},
    {"menu|insert", kLocalAndSite},
    {"menu|remove", kLocalAndSite},
    {"menu|remove_at", kLocalAndSite},
    {"menu|items", kLocalAndSite},
    {"menu|text", kLocalAndSite},
    {"menu|set_text", kLocalAndSite},
    {"menu|is_enabled", kLocalAndSite},
    {"menu|set_enabled", kLocalAndSite},
    {"menu|is_checked", kLocalAndSite},
    {"menu|set_checked", kLocalAndSite},
    {"menu|set_accelerator", kLocalAndSite},
    {"menu|set_icon", kLocalAndSite},
    {"menu|popup", kLocalAndSite},
    {"menu|set_as_app_menu", kLocalAndSite},
    {"menu|set_as_window_menu", kLocalAndSite},
    {"menu|set_as_help_menu", kLocalAndSite},
    {"menu|set_as_window_list_menu", kLocalAndSite},
    // Notifications: the whole service.
    {"notification|show", kLocalAndSite},
    {"notification|notify", kLocalAndSite},
    {"notification|batch", kLocalAndSite},
    {"notification|cancel", kLocalAndSite},
    {"notification|get_pending", kLocalAndSite},
    {"notification|get_active", kLocalAndSite},
    {"notification|remove_active", kLocalAndSite},
    {"notification|is_permission_granted", kLocalAndSite},
    {"notification|permission_state", kLocalAndSite},
    {"notification|check_permissions", kLocalAndSite},
    {"notification|request_permission", kLocalAndSite},
    {"notification|create_channel", kLocalAndSite},
    {"notification|delete_channel", kLocalAndSite},
    {"notification|list_channels", kLocalAndSite},
    {"notification|register_action_types", kLocalAndSite},
    {"notification|register_listener", kLocalAndSite},
    // Paths.
    {"path|resolve_directory", kLocalAndSite},
    {"path|base_directory", kLocalAndSite},
    {"path|join", kLocalAndSite},
    {"path|normalize", kLocalAndSite},
    {"path|dirname", kLocalAndSite},
    {"path|basename", kLocalAndSite},
    {"path|extname", kLocalAndSite},
    {"path|is_absolute", kLocalAndSite},
    // Window positioning.
    {"positioner|move_window", kLocalAndSite},
    // Resource handles.
    {"resources|close", kLocalAndSite},
    // Shell.
    {"shell|open", kLocalAndSite},
    // Tray.
    {"tray|new", kLocalAndSite},
    {"tray|get_by_id", kLocalAndSite},
    {"tray|remove_by_id", kLocalAndSite},
    {"tray|set_icon", kLocalAndSite},
    {"tray|set_icon_as_template", kLocalAndSite},
    {"tray|set_menu", kLocalAndSite},
    {"tray|set_show_menu_on_left_click", kLocalAndSite},
    {"tray|set_temp_dir_path", kLocalAndSite},
    {"tray|set_title", kLocalAndSite},
    {"tray|set_tooltip", kLocalAndSite},
    {"tray|set_visible", kLocalAndSite},
    // Web view.
    {"webview|position", kLocalAndSite},
    {"webview|size", kLocalAndSite},
    {"webview|toggle_devtools", kLocalAndSite},
    // Window.
    {"window|available_monitors", kLocalAndSite},
    {"window|current_monitor", kLocalAndSite},
    {"window|primary_monitor", kLocalAndSite},
    {"window|monitor_from_point", kLocalAndSite},
    {"window|cursor_position", kLocalAndSite},
    {"window|inner_position", kLocalAndSite},
    {"window|outer_position", kLocalAndSite},
    {"window|inner_size", kLocalAndSite},
    {"window|outer_size", kLocalAndSite},
    {"window|scale_factor", kLocalAndSite},
    {"window|title", kLocalAndSite},
    {"window|theme", kLocalAndSite},
    {"window|is_closable", kLocalAndSite},
    {"window|is_decorated", kLocalAndSite},
    {"window|is_focused", kLocalAndSite},
    {"window|is_fullscreen", kLocalAndSite},
    {"window|is_maximizable", kLocalAndSite},
    {"window|is_maximized", kLocalAndSite},
    {"window|is_minimizable", kLocalAndSite},
    {"window|is_minimized", kLocalAndSite},
    {"window|is_resizable", kLocalAndSite},
    {"window|is_visible", kLocalAndSite},
    {"window|toggle_maximize", kLocalAndSite},
    {"window|set_title", kLocalAndSite},
});

}  // namespace velkaris::client
