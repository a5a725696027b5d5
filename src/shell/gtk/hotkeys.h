// System-wide hotkeys: passive key grabs on the X root window.
#pragma once

#include <X11/Xlib.h>
#include <gdk/gdk.h>

#include <map>
#include <vector>

#include "shell/backend.h"

namespace velkaris::shell::gtk {

class Hotkeys final : public BackendHotkeys {
 public:
  explicit Hotkeys(EventSink& sink) : sink_(sink) {}
  ~Hotkeys() override;
  Hotkeys(const Hotkeys&) = delete;
  Hotkeys& operator=(const Hotkeys&) = delete;

  // Grabs the combination with every Caps Lock / Num Lock state. A combination another
  // program holds already (X BadAccess) is an error with a message, and nothing stays grabbed.
  Result<void> add(const Shortcut& shortcut) override;
  // Releases the grab; an error when the combination is not registered.
  Result<void> remove(const Shortcut& shortcut) override;

  // While a dialog of ours is open its own Esc must reach it, so Escape hotkeys are released
  // until the last such dialog has closed.
  void suspend_escape();
  void resume_escape();

 private:
  struct Grab {
    Shortcut shortcut;
    KeyCode keycode = 0;
    unsigned int modifiers = 0;
    bool grabbed = false;
  };

  void install_filter();
  // Returns the X error code (0: none).
  int grab(Grab& entry);
  void ungrab(Grab& entry);
  std::vector<unsigned int> lock_variants() const;
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);

  EventSink& sink_;
  Display* display_ = nullptr;
  ::Window root_ = 0;
  unsigned int numlock_mask_ = 0;
  std::vector<Grab> grabs_;
  // Keys of grabbed combinations that are down now: a second press is the keyboard's
  // auto-repeat, and the release goes to the combination that was pressed.
  std::map<KeyCode, Shortcut> held_;
  int escape_suspended_ = 0;
};

}  // namespace velkaris::shell::gtk
