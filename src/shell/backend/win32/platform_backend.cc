// The program's backend on Windows: windows that hold WebView2 pages.
#include "shell/backend/platform_backend.h"

#include <exception>

#include "shell/backend/win32/backends.h"
#include "shell/backend/win32/terminate_handler.h"

namespace velkaris::shell {

std::unique_ptr<Backend> make_platform_backend() {
  std::set_terminate(win32::end_on_terminate);
  return win32::make_webview2_backend();
}

}  // namespace velkaris::shell
