// Prints what Windows itself holds of the client's game window, for the smoke tests:
//   zoomed=0|1 visible=0|1 thickframe=0|1 maximizebox=0|1 width=N height=N
// (the window's outer size). Exit code 1 when there is no such window.
#include <windows.h>

#include <cstdio>

int main() {
  HWND window = FindWindowW(L"VelkarisWindow", nullptr);
  if (window == nullptr) {
    std::printf("no game window\n");
    return 1;
  }
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  RECT rect{};
  GetWindowRect(window, &rect);
  std::printf("zoomed=%d visible=%d thickframe=%d maximizebox=%d width=%ld height=%ld\n",
              IsZoomed(window) ? 1 : 0, IsWindowVisible(window) ? 1 : 0,
              (style & WS_THICKFRAME) != 0 ? 1 : 0, (style & WS_MAXIMIZEBOX) != 0 ? 1 : 0,
              rect.right - rect.left, rect.bottom - rect.top);
  return 0;
}
