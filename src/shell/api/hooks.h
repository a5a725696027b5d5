// The client's hooks and handlers, as Builder, App and TrayIconBuilder take them.
#pragma once

#include <functional>

#include "shell/common/events.h"
#include "shell/common/result.h"
#include "shell/common/shortcut.h"

namespace velkaris::shell {

class App;
class Window;
class WebView;
class TrayIcon;

using SetupHook = std::function<Result<void>(const App&)>;
using WindowEventHook = std::function<void(const Window&, const WindowEvent&)>;
using PageLoadHook = std::function<void(const WebView&, const PageLoadEvent&)>;
using SecondInstanceHook = std::function<void(const App&)>;

using ShortcutHandler = std::function<void(const App&, const Shortcut&, ShortcutState)>;
using MenuEventHandler = std::function<void(const App&, const MenuEvent&)>;
using TrayIconEventHandler = std::function<void(const TrayIcon&, const TrayIconEvent&)>;

}  // namespace velkaris::shell
