// The host operations that pages in the game window may call, by family.
//
// Operation names are "<family>|<operation>". Every operation listed here is open to the
// application's own local pages and to the game site's pages, in the window "main" only; every
// other operation is refused.
#pragma once

#include <array>
#include <string_view>

namespace velkaris::shell::bridge {

inline constexpr std::array<std::string_view, 107> kPermittedOperations = {
    // Application information.
    "app|name", "app|version", "app|platform_version",
    // Dialogs.
    "dialog|ask", "dialog|confirm", "dialog|message", "dialog|open", "dialog|save",
    // Events.
    "event|emit", "event|emit_to", "event|listen", "event|unlisten",
    // System-wide hotkeys.
    "global_shortcut|register", "global_shortcut|unregister", "global_shortcut|is_registered",
    // Images.
    "image|from_bytes", "image|from_path", "image|new", "image|rgba", "image|size",
    // Menus.
    "menu|new", "menu|create_default", "menu|get", "menu|append", "menu|prepend", "menu|insert",
    "menu|remove", "menu|remove_at", "menu|items", "menu|text", "menu|set_text",
    "menu|is_enabled", "menu|set_enabled", "menu|is_checked", "menu|set_checked",
    "menu|set_accelerator", "menu|set_icon", "menu|popup", "menu|set_as_app_menu",
    "menu|set_as_window_menu", "menu|set_as_help_menu", "menu|set_as_windows_menu",
    // Notifications: the whole service.
    "notification|show", "notification|notify", "notification|batch", "notification|cancel",
    "notification|get_pending", "notification|get_active", "notification|remove_active",
    "notification|is_permission_granted", "notification|permission_state",
    "notification|check_permissions", "notification|request_permission",
    "notification|create_channel", "notification|delete_channel", "notification|list_channels",
    "notification|register_action_types", "notification|register_listener",
    // Paths.
    "path|resolve_directory", "path|base_directory", "path|join", "path|normalize",
    "path|dirname", "path|basename", "path|extname", "path|is_absolute",
    // Window positioning.
    "positioner|move_window",
    // Resource handles.
    "resources|close",
    // Shell.
    "shell|open",
    // Tray.
    "tray|new", "tray|get_by_id", "tray|remove_by_id", "tray|set_icon", "tray|set_icon_as_template",
    "tray|set_menu", "tray|set_show_menu_on_left_click", "tray|set_temp_dir_path", "tray|set_title",
    "tray|set_tooltip", "tray|set_visible",
    // Web view.
    "webview|position", "webview|size", "webview|toggle_devtools",
    // Window.
    "window|available_monitors", "window|current_monitor", "window|primary_monitor",
    "window|monitor_from_point", "window|cursor_position", "window|inner_position",
    "window|outer_position", "window|inner_size", "window|outer_size", "window|scale_factor",
    "window|title", "window|theme", "window|is_closable", "window|is_decorated",
    "window|is_focused", "window|is_fullscreen", "window|is_maximizable", "window|is_maximized",
    "window|is_minimizable", "window|is_minimized", "window|is_resizable", "window|is_visible",
    "window|toggle_maximize", "window|set_title",
};

}  // namespace velkaris::shell::bridge
