// The page-load hook, which adapts the game window to login and game pages, and the handler of
// the hotkeys that the first game page registers.
#pragma once

#include <array>
#include <string_view>

#include "shell/api/app.h"
#include "shell/common/events.h"
#include "shell/common/shortcut.h"

namespace velkaris::client {

// Game pages carry this in their raw query; it is searched for before any decoding.
inline constexpr std::string_view kClientMarker = "is_client=1";
inline constexpr std::string_view kServerKey = "domain";
inline constexpr char kRemovedServerChar = 's';

// Keeps right-clicks in login-side pages from opening the browser's context menu.
inline constexpr std::string_view kContextMenuScript =
    "\n  window.addEventListener(\"contextmenu\", (e) => e.preventDefault(), false);\n";

// First {}: the server name; second {}: the window's title before the change.
inline constexpr std::string_view kTitleTemplate =
    "双线{}服 - {} - Dravik游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏. 2.Alt + A "
    "为老板键. 3.按Ctrl+R键刷新游戏.";

inline constexpr std::array<std::string_view, 3> kHotkeys = {"escape", "f11", "alt+a"};

void page_load(const shell::WebView& webview, const shell::PageLoadEvent& event);

void on_hotkey(const shell::App& app, const shell::Shortcut& shortcut, shell::ShortcutState state);

}  // namespace velkaris::client
