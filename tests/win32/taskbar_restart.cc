// Plays Explorer restarting, for the client's tray icon:
//   taskbar_restart.exe remove     takes the client's icon out of the notification area, as a
//                                  dying Explorer loses it
//   taskbar_restart.exe announce   broadcasts TaskbarCreated, as a new Explorer does
#include <windows.h>
// windows.h first: shellapi.h needs its types.
#include <shellapi.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "remove") == 0) {
    HWND owner = FindWindowW(L"VelkarisTray", nullptr);
    if (owner == nullptr) {
      std::printf("no tray window of the client\n");
      return 1;
    }
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = 1;
    return Shell_NotifyIconW(NIM_DELETE, &data) ? 0 : 1;
  }
  if (argc == 2 && std::strcmp(argv[1], "announce") == 0) {
    const UINT created = RegisterWindowMessageW(L"TaskbarCreated");
    return PostMessageW(HWND_BROADCAST, created, 0, 0) ? 0 : 1;
  }
  std::printf("usage: taskbar_restart.exe remove|announce\n");
  return 2;
}
