// Menus that pages made, as Win32 pop-up menus: built from the host's copy of the page's menu
// for the moment they are shown, and taken down again when the player has chosen.
#pragma once

#include <windows.h>

#include <optional>

#include "shell/backend/backend.h"

namespace velkaris::shell::win32 {

// Shows `menu` at `at` (screen pixels) for `owner`, which becomes the foreground window so that
// a click elsewhere closes the menu, and waits for the player: the chosen item, or nothing when
// the menu was dismissed or could not be made.
std::optional<PageMenuChoice> track_page_menu(const PageMenu& menu, HWND owner, POINT at);

// Shows the pop-up menu `menu` at `at` for `owner` in the same way (the client's tray menu too)
// and returns the chosen item's command id, 0 when the player dismissed it.
UINT track_popup_menu(HMENU menu, HWND owner, POINT at);

}  // namespace velkaris::shell::win32
