// Hotkeys as RegisterHotKey takes them.
#pragma once

#include <windows.h>

#include "shell/common/shortcut.h"

namespace velkaris::shell::win32 {

UINT virtual_key(Key key);
UINT hotkey_modifiers(Modifier modifiers);  // MOD_* flags, without MOD_NOREPEAT

}  // namespace velkaris::shell::win32
