// Inside the API only: makes the client's handles for what the runtime reports by label, and
// wraps the client's hooks into the runtime's.
#pragma once

#include <memory>
#include <string>

#include "shell/api/app.h"
#include "shell/api/hooks.h"
#include "shell/api/tray.h"
#include "shell/runtime/hooks.h"
#include "shell/runtime/runtime.h"

namespace velkaris::shell {

struct Handles {
  static App app(Runtime& runtime) { return App(runtime.shared_from_this()); }
  static Window window(Runtime& runtime, std::string label) {
    return Window(runtime.shared_from_this(), std::move(label));
  }
  static WebView webview(Runtime& runtime, std::string label) {
    return WebView(runtime.shared_from_this(), std::move(label));
  }
  static TrayIcon tray_icon(Runtime& runtime, std::string id) {
    return TrayIcon(runtime.shared_from_this(), std::move(id));
  }

  static ShortcutListener listener(ShortcutHandler handler) {
    if (!handler) return {};
    return [handler = std::move(handler)](Runtime& runtime, const Shortcut& shortcut,
                                          ShortcutState state) {
      handler(app(runtime), shortcut, state);
    };
  }
  static MenuListener listener(MenuEventHandler handler) {
    if (!handler) return {};
    return [handler = std::move(handler)](Runtime& runtime, const MenuEvent& event) {
      handler(app(runtime), event);
    };
  }
  static TrayIconListener listener(TrayIconEventHandler handler) {
    if (!handler) return {};
    return [handler = std::move(handler)](Runtime& runtime, const std::string& id,
                                          const TrayIconEvent& event) {
      handler(tray_icon(runtime, id), event);
    };
  }
};

}  // namespace velkaris::shell
