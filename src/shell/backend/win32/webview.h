// The game window's web view: Microsoft Edge WebView2, through the loader DLL that ships
// next to the program.
#pragma once

#include "shell/backend/win32/page.h"

namespace velkaris::shell::win32 {

// Creates the web view and starts loading the window's first page before it returns. Ends the
// process (after telling the player) when there is no usable WebView2 runtime.
Result<std::unique_ptr<Page>> create_webview_page(const PageContext& context);

// As the program exits: every page's engine is closed, and its browser process given a few
// seconds to end and release the profile folder (an uninstall that removes the game's data, a
// next start on the same profile, would otherwise meet it still held).
void close_webview_engines(MessageLoop& loop);

}  // namespace velkaris::shell::win32
