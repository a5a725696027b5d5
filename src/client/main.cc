// The `velkaris` program: everything it does is the client's run(). On Windows it is linked
// as a GUI-subsystem program (no console window opens); mingw-w64's start-up code calls this
// main() there too.
#include "client/lib.h"

int main() { velkaris::client::run(); }
