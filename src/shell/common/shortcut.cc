#include "shell/common/shortcut.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace velkaris::shell {
namespace {

struct ModifierName {
  std::string_view name;
  Modifier modifier;
};

// Aliases follow the names players know from the major desktops.
constexpr std::array kModifierNames = {
    ModifierName{"ctrl", Modifier::kControl},  ModifierName{"control", Modifier::kControl},
    ModifierName{"alt", Modifier::kAlt},       ModifierName{"option", Modifier::kAlt},
    ModifierName{"shift", Modifier::kShift},   ModifierName{"super", Modifier::kSuper},
    ModifierName{"meta", Modifier::kSuper},    ModifierName{"cmd", Modifier::kSuper},
    ModifierName{"command", Modifier::kSuper},
};

// The canonical spelling of each modifier, in the order to_string() writes them.
constexpr std::array<std::pair<Modifier, std::string_view>, 4> kModifierOrder = {{
    {Modifier::kControl, "ctrl"},
    {Modifier::kAlt, "alt"},
    {Modifier::kShift, "shift"},
    {Modifier::kSuper, "super"},
}};

struct KeyName {
  std::string_view name;
  Key key;
};

// Named keys besides letters, digits and F1..F24. The first name of a key is its canonical one.
constexpr std::array kKeyNames = {
    KeyName{"escape", Key::kEscape},
    KeyName{"esc", Key::kEscape},
    KeyName{"enter", Key::kEnter},
    KeyName{"return", Key::kEnter},
    KeyName{"tab", Key::kTab},
    KeyName{"space", Key::kSpace},
    KeyName{"backspace", Key::kBackspace},
    KeyName{"delete", Key::kDelete},
    KeyName{"del", Key::kDelete},
    KeyName{"insert", Key::kInsert},
    KeyName{"home", Key::kHome},
    KeyName{"end", Key::kEnd},
    KeyName{"pageup", Key::kPageUp},
    KeyName{"pagedown", Key::kPageDown},
    KeyName{"up", Key::kArrowUp},
    KeyName{"arrowup", Key::kArrowUp},
    KeyName{"down", Key::kArrowDown},
    KeyName{"arrowdown", Key::kArrowDown},
    KeyName{"left", Key::kArrowLeft},
    KeyName{"arrowleft", Key::kArrowLeft},
    KeyName{"right", Key::kArrowRight},
    KeyName{"arrowright", Key::kArrowRight},
    KeyName{"minus", Key::kMinus},
    KeyName{"-", Key::kMinus},
    KeyName{"equal", Key::kEqual},
    KeyName{"=", Key::kEqual},
    KeyName{"bracketleft", Key::kBracketLeft},
    KeyName{"[", Key::kBracketLeft},
    KeyName{"bracketright", Key::kBracketRight},
    KeyName{"]", Key::kBracketRight},
    KeyName{"backslash", Key::kBackslash},
    KeyName{"\\", Key::kBackslash},
    KeyName{"semicolon", Key::kSemicolon},
    KeyName{";", Key::kSemicolon},
    KeyName{"quote", Key::kQuote},
    KeyName{"'", Key::kQuote},
    KeyName{"backquote", Key::kBackquote},
    KeyName{"`", Key::kBackquote},
    KeyName{"comma", Key::kComma},
    KeyName{",", Key::kComma},
    KeyName{"period", Key::kPeriod},
    KeyName{".", Key::kPeriod},
    KeyName{"slash", Key::kSlash},
    KeyName{"/", Key::kSlash},
    KeyName{"printscreen", Key::kPrintScreen},
    KeyName{"scrolllock", Key::kScrollLock},
    KeyName{"pause", Key::kPause},
};

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

Key offset(Key first, int by) { return static_cast<Key>(static_cast<int>(first) + by); }

std::optional<Modifier> modifier_named(std::string_view name) {
  for (const ModifierName& entry : kModifierNames) {
    if (entry.name == name) return entry.modifier;
  }
  return std::nullopt;
}

std::optional<Key> key_named(std::string_view name) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return offset(Key::kA, name[0] - 'a');
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') {
    return offset(Key::kDigit0, name[0] - '0');
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (name[1] != '0' && number >= 1 && number <= 24) return offset(Key::kF1, number - 1);
    return std::nullopt;
  }
  for (const KeyName& entry : kKeyNames) {
    if (entry.name == name) return entry.key;
  }
  return std::nullopt;
}

Error shortcut_error(std::string_view text, std::string_view why) {
  return make_error("invalid hotkey \"" + std::string(text) + "\": " + std::string(why));
}

}  // namespace

Result<Shortcut> parse_shortcut(std::string_view text) {
  if (trim(text).empty()) return shortcut_error(text, "it is empty");
  Modifier modifiers = Modifier::kNone;
  std::optional<Key> key;
  std::string_view rest = text;
  for (;;) {
    const std::size_t plus = rest.find('+');
    const std::string_view raw_part = rest.substr(0, plus);
    const std::string part = lower(trim(raw_part));
    if (part.empty()) return shortcut_error(text, "a part between \"+\" signs is empty");
    if (std::optional<Modifier> modifier = modifier_named(part)) {
      if (has(modifiers, *modifier)) {
        return shortcut_error(text, "the modifier \"" + part + "\" is repeated");
      }
      modifiers = modifiers | *modifier;
    } else if (std::optional<Key> named = key_named(part)) {
      if (key) return shortcut_error(text, "it names more than one key");
      key = named;
    } else {
      return shortcut_error(text,
                            "unknown key or modifier \"" + std::string(trim(raw_part)) + "\"");
    }
    if (plus == std::string_view::npos) break;
    rest.remove_prefix(plus + 1);
  }
  if (!key) return shortcut_error(text, "it names no key, only modifiers");
  return Shortcut{modifiers, *key};
}

std::string to_string(const Shortcut& shortcut) {
  std::string text;
  for (const auto& [modifier, name] : kModifierOrder) {
    if (has(shortcut.modifiers, modifier)) {
      text += name;
      text += '+';
    }
  }
  const int index = static_cast<int>(shortcut.key);
  if (shortcut.key >= Key::kA && shortcut.key <= Key::kZ) {
    text += static_cast<char>('a' + (index - static_cast<int>(Key::kA)));
  } else if (shortcut.key >= Key::kDigit0 && shortcut.key <= Key::kDigit9) {
    text += static_cast<char>('0' + (index - static_cast<int>(Key::kDigit0)));
  } else if (shortcut.key >= Key::kF1 && shortcut.key <= Key::kF24) {
    text += 'f';
    text += std::to_string(index - static_cast<int>(Key::kF1) + 1);
  } else {
    for (const KeyName& entry : kKeyNames) {
      if (entry.key == shortcut.key) {
        text += entry.name;
        break;
      }
    }
  }
  return text;
}

}  // namespace velkaris::shell
