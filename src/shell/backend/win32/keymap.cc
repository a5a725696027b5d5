/*
 * Translates the shell's keys and modifiers into the codes that RegisterHotKey takes; both
 * functions are pure lookups with no state.
 */
#include "shell/backend/win32/keymap.h"

namespace velkaris::shell::win32 {

UINT virtual_key(Key key) {
  const auto index = static_cast<unsigned>(key);
  // Windows uses the ASCII codes of capital letters and digits as their virtual keys, so an offset
  // is enough: kC gives 'A' + 2, which is 'C'. This and the next two ranges need the enum to list
  // its keys in unbroken order.
  if (key >= Key::kA && key <= Key::kZ) return 'A' + (index - static_cast<unsigned>(Key::kA));
  if (key >= Key::kDigit0 && key <= Key::kDigit9) {
    return '0' + (index - static_cast<unsigned>(Key::kDigit0));
  }
  if (key >= Key::kF1 && key <= Key::kF24) {
    return VK_F1 + (index - static_cast<unsigned>(Key::kF1));
  }
  switch (key) {
    case Key::kEscape:
      return VK_ESCAPE;
    case Key::kEnter:
      return VK_RETURN;
    case Key::kTab:
      return VK_TAB;
    case Key::kSpace:
      return VK_SPACE;
    case Key::kBackspace:
      return VK_BACK;
    case Key::kDelete:
      return VK_DELETE;
    case Key::kInsert:
      return VK_INSERT;
    case Key::kHome:
      return VK_HOME;
    case Key::kEnd:
      return VK_END;
    case Key::kPageUp:
      return VK_PRIOR;
    case Key::kPageDown:
      return VK_NEXT;
    case Key::kArrowUp:
      return VK_UP;
    case Key::kArrowDown:
      return VK_DOWN;
    case Key::kArrowLeft:
      return VK_LEFT;
    case Key::kArrowRight:
      return VK_RIGHT;
    case Key::kMinus:
      return VK_OEM_MINUS;
    case Key::kEqual:
      return VK_OEM_PLUS;
    // The numbered OEM codes stand for these characters on a US keyboard; on other layouts the
    // same code can type something else.
    case Key::kBracketLeft:
      return VK_OEM_4;
    case Key::kBracketRight:
      return VK_OEM_6;
    case Key::kBackslash:
      return VK_OEM_5;
    case Key::kSemicolon:
      return VK_OEM_1;
    case Key::kQuote:
      return VK_OEM_7;
    case Key::kBackquote:
      return VK_OEM_3;
    case Key::kComma:
      return VK_OEM_COMMA;
    case Key::kPeriod:
      return VK_OEM_PERIOD;
    case Key::kSlash:
      return VK_OEM_2;
    case Key::kPrintScreen:
      return VK_SNAPSHOT;
    case Key::kScrollLock:
      return VK_SCROLL;
    case Key::kPause:
      return VK_PAUSE;
    default:
      // Zero is no virtual key, so it marks a key without a counterpart; Hotkeys::add checks for
      // it before registering.
      return 0;
  }
}

// The flags are independent bits: Control with Shift gives 2 | 4 = 6, and no modifiers gives 0.
UINT hotkey_modifiers(Modifier modifiers) {
  UINT flags = 0;
  if (has(modifiers, Modifier::kAlt)) flags |= MOD_ALT;
  if (has(modifiers, Modifier::kControl)) flags |= MOD_CONTROL;
  if (has(modifiers, Modifier::kShift)) flags |= MOD_SHIFT;
  if (has(modifiers, Modifier::kSuper)) flags |= MOD_WIN;
  return flags;
}

}  // namespace velkaris::shell::win32
