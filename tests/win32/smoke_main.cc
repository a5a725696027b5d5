// velkaris-smoke.exe, for the smoke tests under Wine only (never shipped): the program with
// the stand-in page in place of WebView2, which cannot be installed where those tests run.
#include "client/lib.h"
#include "shell/backend/win32/backends.h"

int main() { velkaris::client::run(velkaris::shell::win32::make_stand_in_backend()); }
