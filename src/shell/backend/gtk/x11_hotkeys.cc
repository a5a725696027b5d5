// System-wide hotkeys on an X display: passive key grabs on the root window.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <map>
#include <vector>

#include "shell/backend/gtk/hotkeys.h"
#include "shell/backend/gtk/keymap.h"

namespace velkaris::shell::gtk {
namespace {

// Finds the modifier bit that Num Lock sits on. The map is a flat table of eight rows, one per
// modifier, each max_keypermod keycodes long; a match in row 4 gives 1 << 4, which is Mod2Mask.
// That is also the fallback when there is no map or no match.
unsigned int find_numlock_mask(Display* display) {
  unsigned int mask = 0;
  const KeyCode numlock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (map == nullptr) return Mod2Mask;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < map->max_keypermod; ++i) {
      // Unused slots in the map hold 0, so a missing Num Lock key, also 0, must not be compared
      // with them.
      if (numlock != 0 && map->modifiermap[modifier * map->max_keypermod + i] == numlock) {
        mask = 1U << modifier;
      }
    }
  }
  XFreeModifiermap(map);
  return mask != 0 ? mask : Mod2Mask;
}

// Keeps one entry per hotkey and reports presses and releases to the sink from a GDK event filter.
// The X display is not touched until the first add(), so display_ stays null until then and the
// other methods allow for it.
class X11Hotkeys final : public Hotkeys {
 public:
  explicit X11Hotkeys(EventSink& sink) : sink_(sink) {}

  ~X11Hotkeys() override {
    if (display_ == nullptr) return;
    // The filter holds a raw pointer to this object, so it has to be removed before the object
    // goes.
    gdk_window_remove_filter(nullptr, filter, this);
    for (Grab& entry : grabs_) ungrab(entry);
  }

  X11Hotkeys(const X11Hotkeys&) = delete;
  X11Hotkeys& operator=(const X11Hotkeys&) = delete;

  Result<void> add(const Shortcut& shortcut) override {
    // Must come first: it sets display_, which the keycode lookup and the grab below use.
    install_filter();
    for (const Grab& existing : grabs_) {
      if (existing.shortcut == shortcut) {
        return make_error("hotkey " + to_string(shortcut) + " is already registered");
      }
    }
    const std::optional<KeySym> keysym = keysym_for(shortcut.key);
    const KeyCode keycode = keysym ? XKeysymToKeycode(display_, *keysym) : 0;
    // X never gives a real key the keycode 0; here it stands both for a key without a keysym and
    // for a keysym missing from the current layout.
    if (keycode == 0) {
      return make_error("hotkey " + to_string(shortcut) + " has no key on this keyboard");
    }
    Grab entry{shortcut, keycode, x_modifiers(shortcut.modifiers), false};
    // An Esc hotkey added during a suspension is stored ungrabbed, and resume_escape() grabs it
    // later. This add() therefore succeeds even if another program holds the key.
    const bool deferred = shortcut.key == Key::kEscape && escape_suspended_ > 0;
    if (!deferred) {
      if (const int error = grab(entry); error != 0) {
        char description[256] = {};
        XGetErrorText(display_, error, description, sizeof description);
        return make_error("hotkey " + to_string(shortcut) +
                          (error == BadAccess ? " is already taken by another program ("
                                              : " could not be grabbed (") +
                          description + ")");
      }
    }
    grabs_.push_back(entry);
    return success();
  }

  Result<void> remove(const Shortcut& shortcut) override {
    const auto found = std::find_if(grabs_.begin(), grabs_.end(),
                                    [&](const Grab& g) { return g.shortcut == shortcut; });
    if (found == grabs_.end()) {
      return make_error("hotkey " + to_string(shortcut) + " is not registered");
    }
    ungrab(*found);
    // A key still down is forgotten with its hotkey, so its later release is not reported for a
    // combination that is no longer registered.
    std::erase_if(held_, [&](const auto& entry) { return entry.second == shortcut; });
    grabs_.erase(found);
    if (display_ != nullptr) XFlush(display_);
    return success();
  }

  void suspend_escape() override {
    // Suspensions nest: only the first one releases the grabs, and after two calls it takes two
    // resume_escape() calls to restore them.
    if (escape_suspended_++ > 0) return;
    for (Grab& entry : grabs_) {
      if (entry.shortcut.key == Key::kEscape) ungrab(entry);
    }
    if (display_ != nullptr) XFlush(display_);
  }

  void resume_escape() override {
    // A resume without a matching suspend is ignored, so the count never drops below zero.
    if (escape_suspended_ == 0 || --escape_suspended_ > 0) return;
    // A failure here (another program took Esc meanwhile) leaves that hotkey inactive.
    for (Grab& entry : grabs_) {
      if (entry.shortcut.key == Key::kEscape && !entry.grabbed) grab(entry);
    }
  }

 private:
  struct Grab {
    Shortcut shortcut;
    KeyCode keycode = 0;
    // The X mask without Caps Lock or Num Lock; grab() and ungrab() add those bits from
    // lock_variants().
    unsigned int modifiers = 0;
    bool grabbed = false;
  };

  void install_filter() {
    // A set display_ also marks the filter as installed, so later calls do nothing.
    if (display_ != nullptr) return;
    GdkDisplay* display = gdk_display_get_default();
    display_ = GDK_DISPLAY_XDISPLAY(display);
    root_ = DefaultRootWindow(display_);
    numlock_mask_ = find_numlock_mask(display_);
    // Without this a held key sends press/release pairs; with it, repeated presses only, which
    // the filter drops.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    gdk_window_add_filter(nullptr, filter, this);
  }

  // X matches a passive grab on the exact modifier state, so Ctrl+K with Caps Lock on would not
  // match a plain Ctrl+K grab. Each hotkey is therefore grabbed four times, for every mix of the
  // two locks.
  std::vector<unsigned int> lock_variants() const {
    return {0, LockMask, numlock_mask_, LockMask | numlock_mask_};
  }

  // Returns the X error code (0: none).
  int grab(Grab& entry) {
    GdkDisplay* display = gdk_display_get_default();
    // Without the trap, GDK's default handler would end the program on an X error such as
    // BadAccess.
    gdk_x11_display_error_trap_push(display);
    for (unsigned int lock : lock_variants()) {
      XGrabKey(display_, entry.keycode, entry.modifiers | lock, root_, False, GrabModeAsync,
               GrabModeAsync);
    }
    // Syncs with the server, so a BadAccess from another program's grab shows up here.
    const int error = gdk_x11_display_error_trap_pop(display);
    if (error != 0) {
      // Some of the four variants may have been grabbed before another failed; all are released so
      // that a failed hotkey leaves none behind.
      gdk_x11_display_error_trap_push(display);
      for (unsigned int lock : lock_variants()) {
        XUngrabKey(display_, entry.keycode, entry.modifiers | lock, root_);
      }
      gdk_x11_display_error_trap_pop_ignored(display);
      return error;
    }
    entry.grabbed = true;
    return 0;
  }

  void ungrab(Grab& entry) {
    // Entries that were deferred, suspended or refused hold no grab, so calling this on them is
    // harmless.
    if (!entry.grabbed) return;
    GdkDisplay* display = gdk_display_get_default();
    gdk_x11_display_error_trap_push(display);
    for (unsigned int lock : lock_variants()) {
      XUngrabKey(display_, entry.keycode, entry.modifiers | lock, root_);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    entry.grabbed = false;
  }

  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
    auto* self = static_cast<X11Hotkeys*>(data);
    auto* event = static_cast<XEvent*>(xevent);
    if (event->type != KeyPress && event->type != KeyRelease) return GDK_FILTER_CONTINUE;
    // The grabs are on the root window, so key events for other windows pass on to GDK untouched.
    if (event->xkey.window != self->root_) return GDK_FILTER_CONTINUE;
    const auto keycode = static_cast<KeyCode>(event->xkey.keycode);

    if (event->type == KeyRelease) {
      // A release is matched by keycode alone: if Ctrl goes up before K, the release of K still
      // ends Ctrl+K.
      auto held = self->held_.find(keycode);
      if (held == self->held_.end()) return GDK_FILTER_CONTINUE;
      // Copied because the erase below destroys the stored entry.
      const Shortcut shortcut = held->second;
      self->held_.erase(held);
      self->sink_.shortcut_event(shortcut, ShortcutState::kReleased);
      return GDK_FILTER_REMOVE;
    }

    // Converted the same way as the stored masks, through x_modifiers(), so the two can be
    // compared for equality.
    const unsigned int modifiers = x_modifiers(modifiers_from_state(event->xkey.state));
    const auto grab = std::find_if(self->grabs_.begin(), self->grabs_.end(), [&](const Grab& g) {
      return g.grabbed && g.keycode == keycode && g.modifiers == modifiers;
    });
    if (grab == self->grabs_.end()) return GDK_FILTER_CONTINUE;
    if (self->held_.contains(keycode)) return GDK_FILTER_REMOVE;  // auto-repeat
    self->held_.emplace(keycode, grab->shortcut);
    self->sink_.shortcut_event(grab->shortcut, ShortcutState::kPressed);
    return GDK_FILTER_REMOVE;
  }

  EventSink& sink_;
  Display* display_ = nullptr;
  ::Window root_ = 0;
  unsigned int numlock_mask_ = 0;
  std::vector<Grab> grabs_;
  // Keys of grabbed combinations that are down now: a second press is the keyboard's
  // auto-repeat, and the release goes to the combination that was pressed.
  std::map<KeyCode, Shortcut> held_;
  // How many suspend_escape() calls are still waiting for their resume_escape().
  int escape_suspended_ = 0;
};

}  // namespace

std::unique_ptr<Hotkeys> create_x11_hotkeys(EventSink& sink) {
  return std::make_unique<X11Hotkeys>(sink);
}

}  // namespace velkaris::shell::gtk
