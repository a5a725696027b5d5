// The webview family: the calling page's web view.
#include <algorithm>
#include <vector>

#include "shell/backend/backend.h"
#include "shell/bridge/host_services.h"
#include "shell/bridge/operations.h"

namespace velkaris::shell::bridge {

// These operations find their window by the label of the calling web view, and an unknown label
// ends them with the lookup's error.
void add_webview_operations(OperationTable& t) {
  t["webview|position"] = [](OperationCall& call) -> Result<Json> {
    BackendWindow* window = VELKARIS_TRY(call.services.backend_window(call.call.webview_label));
    auto bounds = VELKARIS_TRY(window->webview_bounds());
    return position_json(bounds.position.x, bounds.position.y);
  };
  t["webview|size"] = [](OperationCall& call) -> Result<Json> {
    BackendWindow* window = VELKARIS_TRY(call.services.backend_window(call.call.webview_label));
    // Size and position come from the same bounds, those of the web view and not of the window
    // around it.
    auto bounds = VELKARIS_TRY(window->webview_bounds());
    return size_json(bounds.size.width, bounds.size.height);
  };
  t["webview|toggle_devtools"] = [](OperationCall& call) -> Result<Json> {
    BackendWindow* window = VELKARIS_TRY(call.services.backend_window(call.call.webview_label));
    const std::vector<WindowConfig>& windows = call.services.context().config.windows;
    // Permission comes from the configured windows: one with this label must have devtools set. A
    // web view whose label is not in the configuration matches nothing and is refused.
    const bool devtools = std::any_of(windows.begin(), windows.end(), [&](const WindowConfig& w) {
      return w.label == call.call.webview_label && w.devtools;
    });
    if (!devtools) {
      return make_error("webview \"" + call.call.webview_label +
                        "\" has no developer tools in this build");
    }
    VELKARIS_TRY(window->toggle_devtools());
    return Json(nullptr);
  };
}

}  // namespace velkaris::shell::bridge
