// System-wide hotkeys in their textual form: case-insensitive modifier names and one key name
// joined by "+", e.g. "escape", "f11", "alt+a", "Ctrl+Shift+F5".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/common/result.h"

namespace velkaris::shell {

enum class Modifier : std::uint8_t {
  kNone = 0,
  kAlt = 1,
  kControl = 2,
  kShift = 4,
  kSuper = 8,
};

constexpr Modifier operator|(Modifier a, Modifier b) {
  return static_cast<Modifier>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(Modifier set, Modifier m) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(m)) != 0;
}

// Keys a hotkey may name. Letters and digits are contiguous so backends can map them by offset.
// clang-format off
enum class Key : std::uint16_t {
  kA, kB, kC, kD, kE, kF, kG, kH, kI, kJ, kK, kL, kM,
  kN, kO, kP, kQ, kR, kS, kT, kU, kV, kW, kX, kY, kZ,
  kDigit0, kDigit1, kDigit2, kDigit3, kDigit4, kDigit5, kDigit6, kDigit7, kDigit8, kDigit9,
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kF13, kF14, kF15, kF16, kF17, kF18, kF19, kF20, kF21, kF22, kF23, kF24,
  kEscape, kEnter, kTab, kSpace, kBackspace, kDelete, kInsert, kHome, kEnd, kPageUp, kPageDown,
  kArrowUp, kArrowDown, kArrowLeft, kArrowRight,
  kMinus, kEqual, kBracketLeft, kBracketRight, kBackslash, kSemicolon, kQuote, kBackquote,
  kComma, kPeriod, kSlash, kPrintScreen, kScrollLock, kPause,
};
// clang-format on

struct Shortcut {
  Modifier modifiers = Modifier::kNone;
  Key key = Key::kEscape;
  friend bool operator==(const Shortcut&, const Shortcut&) = default;
};

enum class ShortcutState { kPressed, kReleased };

// Reads a textual hotkey; the error names the text and the part that was not understood.
Result<Shortcut> parse_shortcut(std::string_view text);

// The canonical text of a hotkey ("alt+a"), as parse_shortcut reads it back.
std::string to_string(const Shortcut& shortcut);

}  // namespace velkaris::shell
