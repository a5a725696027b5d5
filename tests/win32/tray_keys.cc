// What the notification area sends the client's tray icon when the player uses the keyboard on it
// (Win+B, the arrows to the icon, then a key), for the smoke tests: Wine's notification area
// sends none of it. "select": Enter or Space (NIN_KEYSELECT); "menu": the menu key or Shift+F10
// (WM_CONTEXTMENU). The message and the icon's id are the tray's (src/shell/backend/win32/tray.cc),
// version 4's layout: the event and the icon id in lparam, the icon's position in wparam. Exit
// code 1 when there is no tray window.
#include <windows.h>
// (After windows.h, which it needs.)
#include <shellapi.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  constexpr UINT kIconMessage = WM_APP + 10;
  constexpr UINT kIconId = 1;
  HWND tray = FindWindowW(L"VelkarisTray", nullptr);
  if (tray == nullptr || argc < 2) {
    std::printf("no tray window, or no key given\n");
    return 1;
  }
  const UINT event = std::strcmp(argv[1], "menu") == 0 ? WM_CONTEXTMENU : NIN_KEYSELECT;
  PostMessageW(tray, kIconMessage, MAKEWPARAM(40, 40), MAKELPARAM(event, kIconId));
  return 0;
}
