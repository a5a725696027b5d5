// Names of the page protocol that this shell never offers: the windows, web views and
// programs of a general-purpose shell, which the one game window has no use for. A call of one
// is refused as any operation that the permission set does not open, rather than answered as
// unknown, so that a page tells "not for you" from a typing error. They run nothing: the
// permission check comes before the lookup.
#include <algorithm>
#include <array>
#include <string_view>

#include "shell/bridge/operations.h"

namespace velkaris::shell::bridge {
namespace {

constexpr std::array<std::string_view, 33> kNeverOffered = {
    "app|show",
    "app|hide",
    "window|create",
    "window|destroy",
    "window|minimize",
    "window|unminimize",
    "window|set_size",
    "window|set_min_size",
    "window|set_max_size",
    "window|set_position",
    "window|set_focus",
    "window|set_always_on_top",
    "window|set_always_on_bottom",
    "window|set_cursor_icon",
    "window|set_cursor_visible",
    "window|set_icon",
    "window|set_progress_bar",
    "window|start_dragging",
    "window|center",
    "webview|create",
    "webview|set_size",
    "webview|set_position",
    "webview|set_zoom",
    "webview|set_focus",
    "webview|reparent",
    "webview|close",
    "webview|print",
    "global_shortcut|register_all",
    "global_shortcut|unregister_all",
    "shell|execute",
    "shell|spawn",
    "shell|kill",
    "shell|stdin_write",
};

}  // namespace

bool is_named_operation(std::string_view name) {
  return operation_table().contains(name) ||
         std::find(kNeverOffered.begin(), kNeverOffered.end(), name) != kNeverOffered.end();
}

}  // namespace velkaris::shell::bridge
