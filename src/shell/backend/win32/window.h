// The game window: a top-level Win32 window that holds one page (the web view).
#pragma once

#include <memory>

#include "shell/backend/backend.h"
#include "shell/backend/win32/loop.h"
#include "shell/backend/win32/page.h"

namespace velkaris::shell::win32 {

// Creates the window at the system's default place and its configured size, fills it with the
// page `factory` makes (which begins loading) and shows it when the configuration says so. It
// reports its events to `sink` under its configured label until it is destroyed; destroying it
// reports nothing.
Result<std::unique_ptr<BackendWindow>> create_game_window(const WindowSetup& setup, EventSink& sink,
                                                          MessageLoop& loop,
                                                          const PageFactory& factory);

}  // namespace velkaris::shell::win32
