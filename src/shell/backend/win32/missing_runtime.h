// What the player sees when the game window cannot have its web view: no WebView2 runtime is
// installed, the installed one is too old, the profile folder cannot be written or is held by
// another process, or the engine fails otherwise. A task dialog says which, in the player's
// words (offering the download page where installing the runtime fixes it); then the process
// ends with a fatal error (a non-zero exit).
#pragma once

#include "shell/backend/win32/loop.h"
#include "shell/backend/win32/webview2_runtime_rules.h"
#include "shell/common/config.h"

namespace velkaris::shell::win32 {

// The dialog is titled with the application's product name and worded from its texts.
[[noreturn]] void end_for_runtime_failure(const RuntimeFailure& failure, const AppConfig& app,
                                          MessageLoop& loop);

}  // namespace velkaris::shell::win32
