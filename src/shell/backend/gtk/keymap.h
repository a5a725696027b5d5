// Our hotkey keys and modifiers in X11 terms.
#pragma once

#include <X11/X.h>

#include <optional>

#include "shell/common/shortcut.h"

namespace velkaris::shell::gtk {

// The keysym of `key`, or nothing for a key X has no keysym for.
std::optional<KeySym> keysym_for(Key key);

// The X modifier mask for `modifiers` (Alt = Mod1, Super = Mod4).
unsigned int x_modifiers(Modifier modifiers);

// Our modifiers in an X event state, ignoring lock keys and buttons.
Modifier modifiers_from_state(unsigned int state);

}  // namespace velkaris::shell::gtk
