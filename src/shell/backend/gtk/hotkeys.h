// System-wide hotkeys: passive key grabs on the X root window where GDK has an X display, and
// the desktop portal's global shortcuts where it has not (Wayland, where no program may grab
// keys for itself).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/backend/backend.h"

namespace velkaris::shell::gtk {

class Hotkeys : public BackendHotkeys {
 public:
  // While a dialog of ours is open its own Esc must reach it, so Escape hotkeys are released
  // until the last such dialog has closed.
  virtual void suspend_escape() = 0;
  virtual void resume_escape() = 0;
};

// Told of a hotkey that add() accepted and the desktop turned down later, and why.
using HotkeyReport = std::function<void(const Shortcut& shortcut, const std::string& reason)>;

// Grabs each combination with every Caps Lock / Num Lock state. A combination another program
// holds already (X BadAccess) is an error with a message, and nothing stays grabbed.
std::unique_ptr<Hotkeys> create_x11_hotkeys(EventSink& sink);

// Binds the hotkeys through org.freedesktop.portal.GlobalShortcuts. A hotkey added once the
// portal is known not to offer that interface is an error at once; one added before its answer
// is in, and then given up, or one the portal refuses to bind, goes to `report`.
std::unique_ptr<Hotkeys> create_portal_hotkeys(EventSink& sink, HotkeyReport report);

}  // namespace velkaris::shell::gtk
