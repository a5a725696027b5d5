// The WebView2 objects behind NativeWebView: the controller, its core web view and the view's
// sound. While the engine is rebuilt there are none, and the muting asked for meanwhile is kept
// for the new engine.
#pragma once

#include <functional>
#include <optional>

#include "shell/backend/win32/webview2.h"
#include "shell/common/native.h"

namespace velkaris::shell::win32::webview {

// Runs `function` with the native objects of `controller` (null while the engine is rebuilt);
// the muting set through them is recorded in `*muted`.
void with_native_webview(ICoreWebView2Controller* controller, std::optional<bool>* muted,
                         const std::function<void(NativeWebView&)>& function);

}  // namespace velkaris::shell::win32::webview
