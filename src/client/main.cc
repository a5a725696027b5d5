// The `velkaris` program: the client on the backend of the platform it is built for (the
// backend library the program links). On Windows it is linked as a GUI-subsystem program (no
// console window opens); mingw-w64's start-up code calls this main() there too.
#include "client/lib.h"
#include "shell/backend/platform_backend.h"

int main() { velkaris::client::run(velkaris::shell::make_platform_backend()); }
