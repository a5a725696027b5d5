// What the runtime calls when events come in. The runtime knows windows, web views and tray
// icons by label only; the API (api/builder.cc, app.cc, tray.cc) wraps the client's hooks into
// these and makes the handles the client is given, so that the runtime never needs the API's
// types.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "shell/common/command.h"
#include "shell/common/events.h"
#include "shell/common/result.h"
#include "shell/common/shortcut.h"

namespace velkaris::shell {

class Runtime;

struct Hooks {
  std::function<Result<void>(Runtime&)> setup;
  std::vector<std::function<void(Runtime&, const std::string& window_label, const WindowEvent&)>>
      window_event;
  std::function<void(Runtime&, const std::string& webview_label, const PageLoadEvent&)> page_load;
  CommandHandler command;
  std::function<void(Runtime&)> second_instance;
};

// The hotkey service's one handler: presses of every registered hotkey reach it.
using ShortcutListener = std::function<void(Runtime&, const Shortcut&, ShortcutState)>;
// A tray icon's handlers: choices in its menu, and mouse activity over the icon.
using MenuListener = std::function<void(Runtime&, const MenuEvent&)>;
using TrayIconListener =
    std::function<void(Runtime&, const std::string& tray_id, const TrayIconEvent&)>;

}  // namespace velkaris::shell
