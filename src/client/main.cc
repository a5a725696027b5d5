// The `velkaris` program: everything it does is the client's run().
#include "client/lib.h"

// TODO(win32): a GUI-subsystem entry point (wWinMain) so that no console window opens.
#ifdef _WIN32
#endif

int main() { velkaris::client::run(); }
