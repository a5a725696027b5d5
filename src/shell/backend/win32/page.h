// What fills the game window's client area: the WebView2 page, or (in the smoke-test build
// only) a stand-in without a web engine.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/backend/backend.h"
#include "shell/backend/win32/loop.h"

namespace velkaris::shell::win32 {

class Page {
 public:
  virtual ~Page() = default;
  virtual void resize(const RECT& client) = 0;
  // The window moved: pop-ups the page shows (pickers, IME windows) must follow.
  virtual void moved() {}
  virtual void focus() = 0;
  virtual Result<void> eval(std::string_view script) = 0;
  virtual Result<std::string> url() = 0;
  virtual Result<void> with_native(const std::function<void(NativeWebView&)>& function) = 0;
  virtual Result<void> toggle_devtools() { return not_supported("developer tools"); }
  // The window left full screen at the player's asking (F11, Esc): an element of the page that
  // was full screen leaves it too.
  virtual void window_left_fullscreen() {}
};

struct PageContext {
  HWND parent = nullptr;
  const WindowSetup* setup = nullptr;
  std::string label;
  EventSink* sink = nullptr;
  MessageLoop* loop = nullptr;
  // An element of the page went full screen (requestFullscreen) or left it: the window follows.
  std::function<void(bool)> element_fullscreen;
};

using PageFactory = std::function<Result<std::unique_ptr<Page>>(const PageContext&)>;

}  // namespace velkaris::shell::win32
