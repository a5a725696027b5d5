// The program's backend on Windows: windows that hold WebView2 pages.
#include "shell/platform_backend.h"

#include "shell/win32/backends.h"

namespace velkaris::shell {

std::unique_ptr<Backend> make_platform_backend() { return win32::make_webview2_backend(); }

}  // namespace velkaris::shell
