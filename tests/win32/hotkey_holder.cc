// Holds a system-wide hotkey (F11 by default) until killed, like another program would.
#include <windows.h>

#include <cstdio>

int main() {
  if (!RegisterHotKey(nullptr, 1, MOD_NOREPEAT, VK_F11)) {
    std::printf("cannot register F11: error %lu\n", GetLastError());
    return 1;
  }
  std::printf("holding F11\n");
  std::fflush(stdout);
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}
