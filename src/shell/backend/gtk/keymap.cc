/*
 * Translates between the shell's own keys and modifiers and X11's keysyms and modifier masks, with
 * no state and no X connection. One direction serves to describe a hotkey to X, the other to read
 * the modifiers back from an event.
 */
#include "shell/backend/gtk/keymap.h"

#include <X11/keysym.h>

#include <utility>

namespace velkaris::shell::gtk {

// Letters, digits and function keys are computed by offset, so Key must list each of these runs
// without gaps and in X's order: kC is 2 past kA and gives XK_a + 2, XK_c. Letters give the
// lower-case keysym; Shift is carried by the modifier mask instead.
std::optional<KeySym> keysym_for(Key key) {
  const auto value = static_cast<unsigned>(key);
  if (key >= Key::kA && key <= Key::kZ) return XK_a + (value - static_cast<unsigned>(Key::kA));
  if (key >= Key::kDigit0 && key <= Key::kDigit9) {
    return XK_0 + (value - static_cast<unsigned>(Key::kDigit0));
  }
  if (key >= Key::kF1 && key <= Key::kF24) return XK_F1 + (value - static_cast<unsigned>(Key::kF1));
  static constexpr std::pair<Key, KeySym> kOthers[] = {
      {Key::kEscape, XK_Escape},
      {Key::kEnter, XK_Return},
      {Key::kTab, XK_Tab},
      {Key::kSpace, XK_space},
      {Key::kBackspace, XK_BackSpace},
      {Key::kDelete, XK_Delete},
      {Key::kInsert, XK_Insert},
      {Key::kHome, XK_Home},
      {Key::kEnd, XK_End},
      {Key::kPageUp, XK_Page_Up},
      {Key::kPageDown, XK_Page_Down},
      {Key::kArrowUp, XK_Up},
      {Key::kArrowDown, XK_Down},
      {Key::kArrowLeft, XK_Left},
      {Key::kArrowRight, XK_Right},
      {Key::kMinus, XK_minus},
      {Key::kEqual, XK_equal},
      {Key::kBracketLeft, XK_bracketleft},
      {Key::kBracketRight, XK_bracketright},
      {Key::kBackslash, XK_backslash},
      {Key::kSemicolon, XK_semicolon},
      {Key::kQuote, XK_apostrophe},
      {Key::kBackquote, XK_grave},
      {Key::kComma, XK_comma},
      {Key::kPeriod, XK_period},
      {Key::kSlash, XK_slash},
      {Key::kPrintScreen, XK_Print},
      {Key::kScrollLock, XK_Scroll_Lock},
      {Key::kPause, XK_Pause},
  };
  // Keys outside those runs are looked up one by one; a key missing from the table ends as
  // nullopt.
  for (const auto& [ours, keysym] : kOthers) {
    if (ours == key) return keysym;
  }
  return std::nullopt;
}

// Control with Shift gives ControlMask | ShiftMask, 4 | 1 = 5; no modifiers give 0.
unsigned int x_modifiers(Modifier modifiers) {
  unsigned int mask = 0;
  if (has(modifiers, Modifier::kAlt)) mask |= Mod1Mask;
  if (has(modifiers, Modifier::kControl)) mask |= ControlMask;
  if (has(modifiers, Modifier::kShift)) mask |= ShiftMask;
  if (has(modifiers, Modifier::kSuper)) mask |= Mod4Mask;
  return mask;
}

// Tests the same four bits that x_modifiers sets, so the two must change together. A state of 6,
// Control with Caps Lock (4 | 2), gives kControl alone.
Modifier modifiers_from_state(unsigned int state) {
  Modifier modifiers = Modifier::kNone;
  if ((state & Mod1Mask) != 0) modifiers = modifiers | Modifier::kAlt;
  if ((state & ControlMask) != 0) modifiers = modifiers | Modifier::kControl;
  if ((state & ShiftMask) != 0) modifiers = modifiers | Modifier::kShift;
  if ((state & Mod4Mask) != 0) modifiers = modifiers | Modifier::kSuper;
  return modifiers;
}

}  // namespace velkaris::shell::gtk
