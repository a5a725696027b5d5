// What the player sees when the game window cannot have its web view: the WebView2 loader
// next to the program is missing, no WebView2 runtime is installed, or the installed runtime
// is too old. A task dialog says what to install and offers the download page; then the
// process ends with a fatal error (a non-zero exit).
#pragma once

#include <string_view>

#include "shell/win32/loop.h"

namespace velkaris::shell::win32 {

[[noreturn]] void end_for_missing_runtime(std::string_view reason, MessageLoop& loop);

}  // namespace velkaris::shell::win32
