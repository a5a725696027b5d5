// The hotkey handler: F11 and Esc switch full screen on a maximizable game window, Alt+A (the boss
// key) hides and brings back the game window.

#include <ostream>
#include <string>
#include <vector>

#include "client/page_load.h"
#include "client_test.h"
#include "shell/common/shortcut.h"

namespace velkaris::client::test {
namespace {

shell::Shortcut hotkey(std::string_view text) {
  auto parsed = shell::parse_shortcut(text);
  EXPECT_TRUE(parsed.ok()) << text;
  return parsed.value_or({});
}

int count_calls(const headless::Platform& platform, std::string_view prefix) {
  int count = 0;
  for (const auto& call : platform.calls()) count += call.starts_with(prefix);
  return count;
}

struct RuleCase {
  std::string name;
  bool game_page;  // the window has become maximizable
  bool fullscreen_before;
  std::string hotkey;
  shell::ShortcutState state;
  bool fullscreen_after;
  bool visible_after;
  friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class HotkeyRuleTest : public ClientTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(HotkeyRuleTest, ActsOnTheFirstMatchingRule) {
  const RuleCase& c = GetParam();
  start();
  if (c.game_page) enter_game();
  if (c.fullscreen_before) {
    ASSERT_TRUE(app().window("main")->set_fullscreen(true).ok());
  }

  on_hotkey(app(), hotkey(c.hotkey), c.state);

  EXPECT_EQ(game().fullscreen, c.fullscreen_after);
  EXPECT_EQ(game().visible, c.visible_after);
}

constexpr auto kPressed = shell::ShortcutState::kPressed;
constexpr auto kReleased = shell::ShortcutState::kReleased;

INSTANTIATE_TEST_SUITE_P(
    Rules, HotkeyRuleTest,
    ::testing::Values(
        RuleCase{"F11EntersFullScreen", true, false, "f11", kPressed, true, true},
        RuleCase{"F11LeavesFullScreen", true, true, "f11", kPressed, false, true},
        RuleCase{"F11IgnoresModifiers", true, false, "ctrl+f11", kPressed, true, true},
        RuleCase{"F11OnLoginWindowDoesNothing", false, false, "f11", kPressed, false, true},
        RuleCase{"EscLeavesFullScreen", true, true, "escape", kPressed, false, true},
        RuleCase{"EscIgnoresModifiers", true, true, "shift+escape", kPressed, false, true},
        RuleCase{"EscOutsideFullScreenChangesNothing", true, false, "escape", kPressed, false,
                 true},
        RuleCase{"ReleasedF11DoesNothing", true, false, "f11", kReleased, false, true},
        RuleCase{"AltAHides", true, false, "alt+a", kPressed, false, false},
        RuleCase{"AltAHidesTheLoginWindowToo", false, false, "alt+a", kPressed, false, false},
        RuleCase{"ReleasedAltADoesNothing", true, false, "alt+a", kReleased, false, true},
        RuleCase{"AltShiftADoesNothing", true, false, "alt+shift+a", kPressed, false, true},
        RuleCase{"CtrlADoesNothing", true, false, "ctrl+a", kPressed, false, true},
        RuleCase{"PlainADoesNothing", true, false, "a", kPressed, false, true},
        RuleCase{"OtherKeyDoesNothing", true, true, "f5", kPressed, true, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(ClientTest, RegisteredHotkeysDriveTheGameWindow) {
  start();
  enter_game();

  platform.press_key("f11");
  EXPECT_TRUE(game().fullscreen);
  platform.press_key("f11");
  EXPECT_FALSE(game().fullscreen);

  platform.press_key("alt+a");
  EXPECT_FALSE(game().visible);
  platform.focus_other_program();
  platform.press_key("alt+a");
  EXPECT_TRUE(game().visible);
  EXPECT_TRUE(game().foreground);
}

TEST_F(ClientTest, BossKeyOnAMinimizedWindowHidesItAndBringsItBackMinimized) {
  start();
  enter_game();
  platform.minimize("main");

  platform.press_key("alt+a");
  EXPECT_FALSE(game().visible);
  platform.press_key("alt+a");
  EXPECT_TRUE(game().visible);
  EXPECT_TRUE(game().minimized);
  EXPECT_FALSE(game().foreground);
}

TEST_F(ClientTest, BossKeyShowsAfterTheCloseQuestionHidTheWindow) {
  start();
  enter_game();
  platform.answer_dialogs({headless::DialogAnswer::kDecline});
  platform.request_close("main");
  ASSERT_FALSE(game().visible);

  platform.press_key("alt+a");
  EXPECT_TRUE(game().visible);
}

TEST_F(ClientTest, UnreadableMaximizableCountsAsFalse) {
  start();
  enter_game();
  platform.fail("window.is_maximizable");
  platform.press_key("f11");
  platform.press_key("escape");
  EXPECT_FALSE(game().fullscreen);
  EXPECT_EQ(count_calls(platform, "window.set_fullscreen"), 0);
}

TEST_F(ClientTest, UnreadableFullScreenCountsAsOff) {
  start();
  enter_game();
  ASSERT_TRUE(app().window("main")->set_fullscreen(true).ok());
  platform.fail("window.is_fullscreen");
  // Taken as not in full screen, F11 switches it on again instead of off.
  platform.press_key("f11");
  EXPECT_TRUE(game().fullscreen);
}

TEST_F(ClientTest, UnreadableVisibilityShowsAndBringsToTheFront) {
  start();
  enter_game();
  platform.focus_other_program();
  platform.fail("window.is_visible");
  platform.press_key("alt+a");
  EXPECT_TRUE(game().visible);
  EXPECT_TRUE(game().foreground);
  EXPECT_EQ(count_calls(platform, "window.hide"), 0);
}

TEST_F(ClientTest, BothStatesAreReadOnEveryPress) {
  start();
  enter_game();
  const int maximizable_reads = count_calls(platform, "window.is_maximizable");
  const int fullscreen_reads = count_calls(platform, "window.is_fullscreen");
  platform.press_key("alt+a");
  EXPECT_EQ(count_calls(platform, "window.is_maximizable"), maximizable_reads + 1);
  EXPECT_EQ(count_calls(platform, "window.is_fullscreen"), fullscreen_reads + 1);
}

}  // namespace
}  // namespace velkaris::client::test
