#include "shell/backend/win32/page_menu.h"

#include <vector>

#include "shell/support/windows_text.h"

namespace velkaris::shell::win32 {
namespace {

// Command ids are 16-bit and 0 means "nothing chosen": an entry's id is its place in `chosen`
// plus one. The host shows at most a thousand entries.
bool add_items(HMENU menu, const std::vector<PageMenuEntry>& entries,
               std::vector<std::uint64_t>& chosen) {
  for (const PageMenuEntry& entry : entries) {
    UINT flags = MF_STRING;
    if (!entry.enabled) flags |= MF_GRAYED;
    if (entry.kind == PageMenuEntry::Kind::kCheck && entry.checked) flags |= MF_CHECKED;
    // "&" marks a mnemonic in a Win32 menu; pages' texts are shown as they are.
    std::wstring text;
    for (wchar_t c : widen(entry.text)) {
      if (c == L'&') text += L'&';
      text += c;
    }
    UINT_PTR id = 0;
    if (entry.kind == PageMenuEntry::Kind::kSubmenu) {
      HMENU submenu = CreatePopupMenu();
      if (submenu == nullptr || !add_items(submenu, entry.items, chosen)) {
        if (submenu != nullptr) DestroyMenu(submenu);
        return false;
      }
      flags |= MF_POPUP;
      id = reinterpret_cast<UINT_PTR>(submenu);
    } else {
      if (chosen.size() >= 0x7fff) return false;
      chosen.push_back(entry.handle);
      id = chosen.size();
    }
    if (!AppendMenuW(menu, flags, id, text.c_str())) {
      if (entry.kind == PageMenuEntry::Kind::kSubmenu) DestroyMenu(reinterpret_cast<HMENU>(id));
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<PageMenuChoice> track_page_menu(const PageMenu& menu, HWND owner, POINT at) {
  HMENU popup = CreatePopupMenu();
  if (popup == nullptr) return std::nullopt;
  std::vector<std::uint64_t> chosen;
  if (!add_items(popup, menu.items, chosen)) {
    DestroyMenu(popup);  // destroys the submenus attached so far with it
    return std::nullopt;
  }
  const std::size_t command = track_popup_menu(popup, owner, at);
  DestroyMenu(popup);
  if (command == 0 || command > chosen.size()) return std::nullopt;
  return PageMenuChoice{menu.source, chosen[command - 1]};
}

UINT track_popup_menu(HMENU menu, HWND owner, POINT at) {
  // Without the foreground the menu would not close when the player clicks elsewhere.
  SetForegroundWindow(owner);
  const UINT flags = TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON |
                     (GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN);
  const auto command = static_cast<UINT>(TrackPopupMenuEx(menu, flags, at.x, at.y, owner, nullptr));
  // A message for the owner after the menu's loop: without it, a menu shown from the
  // notification area may not close or open properly the next time.
  PostMessageW(owner, WM_NULL, 0, 0);
  return command;
}

}  // namespace velkaris::shell::win32
