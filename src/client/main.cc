// The `velkaris` program: everything it does is the client's run().
#include "client/lib.h"

#ifdef _WIN32
#include <windows.h>

// A GUI-subsystem program: no console window opens.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  velkaris::client::run();
  return 0;
}
#else
int main() { velkaris::client::run(); }
#endif
