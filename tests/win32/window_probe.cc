// Prints what Windows itself holds of the client's game window, for the smoke tests:
//   zoomed=0|1 visible=0|1 iconic=0|1 thickframe=0|1 maximizebox=0|1 width=N height=N
// (the window's outer size). With "minimize" or "restore" it first does that to the window, as
// the taskbar would (there is no window manager under the smoke tests' X server to ask); with
// "hide" or "show" it hides or shows it as the client does for the tray (SW_HIDE, SW_SHOW). Exit
// code 1 when there is no such window.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  HWND window = FindWindowW(L"VelkarisWindow", nullptr);
  if (window == nullptr) {
    std::printf("no game window\n");
    return 1;
  }
  if (argc > 1 && std::strcmp(argv[1], "minimize") == 0) ShowWindow(window, SW_MINIMIZE);
  if (argc > 1 && std::strcmp(argv[1], "restore") == 0) ShowWindow(window, SW_RESTORE);
  if (argc > 1 && std::strcmp(argv[1], "hide") == 0) ShowWindow(window, SW_HIDE);
  if (argc > 1 && std::strcmp(argv[1], "show") == 0) ShowWindow(window, SW_SHOW);
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  RECT rect{};
  GetWindowRect(window, &rect);
  std::printf("zoomed=%d visible=%d iconic=%d thickframe=%d maximizebox=%d width=%ld height=%ld\n",
              IsZoomed(window) ? 1 : 0, IsWindowVisible(window) ? 1 : 0, IsIconic(window) ? 1 : 0,
              (style & WS_THICKFRAME) != 0 ? 1 : 0, (style & WS_MAXIMIZEBOX) != 0 ? 1 : 0,
              rect.right - rect.left, rect.bottom - rect.top);
  return 0;
}
