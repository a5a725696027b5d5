// The options object handed to the WebView2 engine when it starts, made only when the client has
// an option to give: Microsoft's loader (as measured under the smoke tests) reads none of the
// WEBVIEW2_* environment variables it documents, so the client reads the two that can only
// travel in options (extra browser arguments, the channel search order) and passes them here.
// (The runtime's folder and the profile folder travel as the loader's own parameters.) The
// runtime's own policies in the registry still win: the loader applies them over whatever is
// passed.
#pragma once

#include <string>

#include "shell/backend/win32/com.h"

namespace velkaris::shell::win32 {

struct EngineOptions {
  // WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS: switches for the browser process (a developer's
  // --remote-debugging-port, a support engineer's logging), as the variable is documented to
  // add them.
  std::wstring additional_browser_arguments;
  // WEBVIEW2_CHANNEL_SEARCH_KIND or WEBVIEW2_RELEASE_CHANNEL_PREFERENCE "1" (or their
  // policies): the least stable installed channel first, for testing a preview runtime.
  bool least_stable_channel_first = false;

  bool any() const { return !additional_browser_arguments.empty() || least_stable_channel_first; }
};

// An ICoreWebView2EnvironmentOptions (answering ICoreWebView2EnvironmentOptions7 too) carrying
// `options` and the defaults for everything else.
Ref<ICoreWebView2EnvironmentOptions> make_environment_options(const EngineOptions& options);

}  // namespace velkaris::shell::win32
