// What WebView2's error status of a failed navigation means for the player: which page stands in
// for the page that could not be loaded, if any.
#pragma once

#include <optional>

#include "shell/backend/win32/webview2.h"
#include "shell/support/load_failure.h"

namespace velkaris::shell::win32 {

// None where nothing failed that the player needs to hear of: the navigation was cancelled, or
// another one took its place.
std::optional<LoadFailure> load_failure_of(COREWEBVIEW2_WEB_ERROR_STATUS status);

}  // namespace velkaris::shell::win32
