// The program's backend: the game window holds a WebView2 page.
#include "shell/win32/webview_page.h"
#include "shell/win32/win32_backend.h"

namespace velkaris::shell {

std::unique_ptr<Backend> make_platform_backend() {
  win32::BackendOptions options;
  options.page_factory = &win32::create_webview_page;
  return std::make_unique<win32::Win32Backend>(std::move(options));
}

}  // namespace velkaris::shell
