#include "shell/common/shortcut.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velkaris::shell {
namespace {

struct ParseCase {
  const char* text;
  Modifier modifiers;
  Key key;
  const char* canonical;
};

// Named by its text: without this GoogleTest prints the case's bytes, its padding among them,
// which nothing ever wrote.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << testing::PrintToString(c.text); }

class ParseShortcutTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseShortcutTest, ReadsAndWritesBack) {
  const ParseCase& c = GetParam();
  Result<Shortcut> parsed = parse_shortcut(c.text);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(*parsed, (Shortcut{c.modifiers, c.key}));
  EXPECT_EQ(to_string(*parsed), c.canonical);
  EXPECT_EQ(*parse_shortcut(to_string(*parsed)), *parsed);
}

constexpr Modifier kCtrlShift = Modifier::kControl | Modifier::kShift;
constexpr Modifier kAll = Modifier::kControl | Modifier::kAlt | Modifier::kShift | Modifier::kSuper;

INSTANTIATE_TEST_SUITE_P(
    Table, ParseShortcutTest,
    ::testing::Values(ParseCase{"escape", Modifier::kNone, Key::kEscape, "escape"},
                      ParseCase{"Esc", Modifier::kNone, Key::kEscape, "escape"},
                      ParseCase{"f11", Modifier::kNone, Key::kF11, "f11"},
                      ParseCase{"F1", Modifier::kNone, Key::kF1, "f1"},
                      ParseCase{"f24", Modifier::kNone, Key::kF24, "f24"},
                      ParseCase{"alt+a", Modifier::kAlt, Key::kA, "alt+a"},
                      ParseCase{"ALT+A", Modifier::kAlt, Key::kA, "alt+a"},
                      ParseCase{"option+z", Modifier::kAlt, Key::kZ, "alt+z"},
                      ParseCase{"Ctrl+Shift+F5", kCtrlShift, Key::kF5, "ctrl+shift+f5"},
                      ParseCase{"shift+control+f5", kCtrlShift, Key::kF5, "ctrl+shift+f5"},
                      ParseCase{"a+ctrl+shift", kCtrlShift, Key::kA, "ctrl+shift+a"},
                      ParseCase{"cmd+alt+ctrl+shift+0", kAll, Key::kDigit0,
                                "ctrl+alt+shift+super+0"},
                      ParseCase{"super+9", Modifier::kSuper, Key::kDigit9, "super+9"},
                      ParseCase{"ctrl + r", Modifier::kControl, Key::kR, "ctrl+r"},
                      ParseCase{"ArrowUp", Modifier::kNone, Key::kArrowUp, "up"},
                      ParseCase{"left", Modifier::kNone, Key::kArrowLeft, "left"},
                      ParseCase{"return", Modifier::kNone, Key::kEnter, "enter"},
                      ParseCase{"space", Modifier::kNone, Key::kSpace, "space"},
                      ParseCase{"ctrl+-", Modifier::kControl, Key::kMinus, "ctrl+minus"},
                      ParseCase{"ctrl+Equal", Modifier::kControl, Key::kEqual, "ctrl+equal"},
                      ParseCase{"/", Modifier::kNone, Key::kSlash, "slash"},
                      ParseCase{"pagedown", Modifier::kNone, Key::kPageDown, "pagedown"},
                      ParseCase{"pause", Modifier::kNone, Key::kPause, "pause"}));

struct ErrorCase {
  const char* text;
  const char* mentions;
};

class ShortcutErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ShortcutErrorTest, IsRefusedWithAReason) {
  const ErrorCase& c = GetParam();
  Result<Shortcut> parsed = parse_shortcut(c.text);
  ASSERT_FALSE(parsed.ok()) << to_string(*parsed);
  EXPECT_NE(parsed.error().message.find(c.mentions), std::string::npos) << parsed.error().message;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShortcutErrorTest,
    ::testing::Values(ErrorCase{"", "empty"}, ErrorCase{"  ", "empty"}, ErrorCase{"alt+", "empty"},
                      ErrorCase{"+a", "empty"}, ErrorCase{"alt++a", "empty"},
                      ErrorCase{"hyper+a", "\"hyper\""}, ErrorCase{"f25", "\"f25\""},
                      ErrorCase{"f0", "\"f0\""}, ErrorCase{"f011", "\"f011\""},
                      ErrorCase{"ab", "\"ab\""}, ErrorCase{"a+b", "more than one key"},
                      ErrorCase{"alt", "no key"}, ErrorCase{"ctrl+shift", "no key"},
                      ErrorCase{"alt+alt+a", "repeated"}, ErrorCase{"ctrl+control+a", "repeated"}));

}  // namespace
}  // namespace velkaris::shell
