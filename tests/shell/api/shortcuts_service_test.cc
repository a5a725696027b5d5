// The hotkey service that the application adds at run time.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_app.h"

namespace velkaris::shell {
namespace {

using testing::TestApp;

// Checks that hotkeys added to a running app are parsed, registered with the headless platform and
// routed to the handler given with them. The fixture starts an app without shortcuts; the tests
// call add_global_shortcuts with a recorder, then compare the platform's registrations, the
// recorded presses or the returned error. A call that fails can still leave hotkeys registered, so
// most tests look at both the error and the state behind it.
struct Press {
  Shortcut shortcut;
  ShortcutState state;
  friend bool operator==(const Press&, const Press&) = default;
};

class ShortcutServiceTest : public TestApp {
 protected:
  void SetUp() override { app = start(Builder()); }
  ShortcutHandler recorder() {
    return [this](const App&, const Shortcut& shortcut, ShortcutState state) {
      presses.push_back({shortcut, state});
    };
  }

  std::optional<App> app;
  std::vector<Press> presses;
};

TEST_F(ShortcutServiceTest, RegisteredHotkeysReachTheHandlerOthersDoNot) {
  ASSERT_TRUE(app->add_global_shortcuts({"f11", "escape", "alt+a"}, recorder()).ok());
  EXPECT_EQ(platform.registered_shortcuts(), (std::vector<Shortcut>{{Modifier::kNone, Key::kF11},
                                                                    {Modifier::kNone, Key::kEscape},
                                                                    {Modifier::kAlt, Key::kA}}));

  platform.press_key("Alt+A");
  // Modifiers must match exactly: the extra shift makes this another shortcut, so just the first
  // key press leaves a pressed and released pair.
  platform.press_key("alt+shift+a");

  const Shortcut boss{Modifier::kAlt, Key::kA};
  EXPECT_EQ(presses, (std::vector<Press>{{boss, ShortcutState::kPressed},
                                         {boss, ShortcutState::kReleased}}));
}

TEST_F(ShortcutServiceTest, UnreadableHotkeyIsTheError) {
  Result<void> added = app->add_global_shortcuts({"f11", "ctrl+nokey"}, recorder());
  ASSERT_FALSE(added.ok());
  EXPECT_NE(added.error().message.find("nokey"), std::string::npos) << added.error().message;
  // The f11 ahead of the unreadable entry stays registered although the call as a whole reports an
  // error.
  EXPECT_EQ(platform.registered_shortcuts().size(), 1u);
}

TEST_F(ShortcutServiceTest, AHotkeyThatFailsCostsNoOtherAndTheServiceStays) {
  platform.fail_once("shortcut.register", "F11 is held by another program");
  Result<void> added = app->add_global_shortcuts({"f11", "escape", "ctrl+nokey"}, recorder());
  ASSERT_FALSE(added.ok());
  // One line per hotkey that failed, in order; the one in between is registered.
  const std::string& message = added.error().message;
  // Two failures, f11 and ctrl+nokey, are joined by a single newline.
  EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
  EXPECT_LT(message.find("F11 is held by another program"), message.find("nokey")) << message;
  EXPECT_NE(message.find("f11"), std::string::npos) << message;
  const Shortcut escape{Modifier::kNone, Key::kEscape};
  EXPECT_EQ(platform.registered_shortcuts(), std::vector<Shortcut>{escape});

  platform.press_key("escape");
  EXPECT_EQ(presses.size(), 2u);

  // The first call returned an error yet left the service in place, so a second call is refused as
  // a whole and f12 is not registered.
  Result<void> again = app->add_global_shortcuts({"f12"}, recorder());
  ASSERT_FALSE(again.ok());
  EXPECT_NE(again.error().message.find("already"), std::string::npos) << again.error().message;
  EXPECT_EQ(platform.registered_shortcuts(), std::vector<Shortcut>{escape});
}

TEST_F(ShortcutServiceTest, AHotkeyCannotBeGrabbedTwice) {
  // The two spellings differ only in case and parse to the same key, so the second one collides
  // with the first.
  Result<void> added = app->add_global_shortcuts({"f11", "F11"}, recorder());
  ASSERT_FALSE(added.ok());
  EXPECT_NE(added.error().message.find("already registered"), std::string::npos)
      << added.error().message;
}

}  // namespace
}  // namespace velkaris::shell
