// Menus and the tray icon: picture checks, events reaching the handlers, the menu's own ticks.
#include "shell/api/tray.h"

#include <gtest/gtest.h>

#include <ostream>

#include "test_app.h"

namespace velkaris::shell {
namespace {

using testing::TestApp;

// Tests the tray icon and its menu against the headless platform: which pictures a builder
// accepts, and how clicks and menu choices come back as events. The picture cases run one by one
// through TrayPictureTest, which checks both the setter's result and the tray finally built.
// TrayTest builds a tray with two items whose handlers append short texts to menu_events and
// clicks. The tests then drive the platform and compare those texts, whose order shows what
// happened first.
struct PictureCase {
  const char* name;
  Image picture;
  bool accepted;
};

// Named by its name: without this GoogleTest prints the case's bytes, its padding among them,
// which nothing ever wrote.
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class TrayPictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(TrayPictureTest, OnlyCompletePicturesAreKept) {
  const PictureCase& c = GetParam();
  TrayIconBuilder builder("tray");
  ASSERT_TRUE(builder.set_icon(Image{1, 1, "abcd"}).ok());  // a valid one first
  // The valid picture set before must not survive a refused one: the tray built below has an icon
  // just when this second picture was accepted.
  EXPECT_EQ(builder.set_icon(c.picture).ok(), c.accepted);

  headless::Platform platform;
  Result<App> app = Builder().build(testing::test_context(), platform.backend());
  ASSERT_TRUE(app.ok());
  platform.start();
  ASSERT_TRUE(builder.build(*app).ok());
  EXPECT_EQ(platform.tray()->icon.has_value(), c.accepted);
}

// A picture needs four bytes a pixel: 2 by 1 takes 8 and 2 by 2 takes 16, so 15 and 17 miss by one
// on either side. ZeroWidth carries bytes but has no area to put them in.
INSTANTIATE_TEST_SUITE_P(
    Pictures, TrayPictureTest,
    ::testing::Values(PictureCase{"Complete", Image{2, 1, std::string(8, 'x')}, true},
                      PictureCase{"Empty", Image{}, false},
                      PictureCase{"NoPixels", Image{2, 2, ""}, false},
                      PictureCase{"ZeroWidth", Image{0, 2, std::string(8, 'x')}, false},
                      PictureCase{"TooFewBytes", Image{2, 2, std::string(15, 'x')}, false},
                      PictureCase{"TooManyBytes", Image{2, 2, std::string(17, 'x')}, false}),
    [](const auto& info) { return std::string(info.param.name); });

class TrayTest : public TestApp {
 protected:
  void SetUp() override { app = start(Builder()); }

  // A tray with a plain item and a check item, handlers recording what reaches them.
  Result<TrayIcon> build_tray(bool menu_on_left_click = false) {
    Result<MenuItem> plain = MenuItem::create(*app, "quit", "Quit", true, std::nullopt);
    Result<CheckMenuItem> mute =
        CheckMenuItem::create(*app, "mute", "Mute", true, false, std::nullopt);
    if (!plain) return plain.error();
    if (!mute) return mute.error();
    // The check item goes first although it is created second; the menu handler below relies on
    // finding it at index 0.
    Result<Menu> menu = Menu::with_items(*app, {mute->item(), *plain});
    if (!menu) return menu.error();
    TrayIconBuilder builder("tray");
    builder.tooltip("Velkaris")
        .menu(*menu)
        .menu_on_left_click(menu_on_left_click)
        .on_menu_event([this](const App&, const MenuEvent& event) {
          // Reads the tick from the platform while the event is being handled, so the recorded
          // text shows whether the flip came before it. It is the tick of the mute item whichever
          // item was chosen: quit chosen while mute is ticked would be recorded as "quit ticked".
          const bool ticked = platform.tray()->menu[0].checked;
          menu_events.push_back(event.id + (ticked ? " ticked" : ""));
        })
        .on_tray_icon_event([this](const TrayIcon& icon, const TrayIconEvent& event) {
          if (event.kind == TrayIconEvent::Kind::kClick) {
            clicks.push_back(icon.id() + (event.button == MouseButton::kLeft ? " left" : " other") +
                             (event.button_state == MouseButtonState::kDown ? " down" : " up"));
          }
        });
    return builder.build(*app);
  }

  std::optional<App> app;
  std::vector<std::string> menu_events;
  std::vector<std::string> clicks;
};

TEST_F(TrayTest, TheTrayShowsItsMenuInOrder) {
  ASSERT_TRUE(build_tray().ok());
  const headless::TrayState& tray = *platform.tray();
  EXPECT_EQ(tray.tooltip, "Velkaris");
  ASSERT_EQ(tray.menu.size(), 2u);
  EXPECT_EQ(tray.menu[0].id, "mute");
  EXPECT_TRUE(tray.menu[0].check);
  EXPECT_FALSE(tray.menu[0].checked);
  EXPECT_EQ(tray.menu[1].label, "Quit");
}

TEST_F(TrayTest, ACheckItemFlipsItsTickBeforeTheEvent) {
  ASSERT_TRUE(build_tray().ok());
  platform.choose_menu_item("mute");
  platform.choose_menu_item("mute");
  platform.choose_menu_item("quit");
  // The item starts unticked, so the first choice ticks it and the second clears it again, which
  // leaves quit without the suffix.
  EXPECT_EQ(menu_events, (std::vector<std::string>{"mute ticked", "mute", "quit"}));
}

TEST_F(TrayTest, TheRightButtonOpensTheMenuAsItGoesDownTheLeftNever) {
  ASSERT_TRUE(build_tray().ok());
  // press_tray sends both halves of a click, down and up, while click_tray sends just the state it
  // is given.
  platform.press_tray(MouseButton::kLeft);
  EXPECT_FALSE(platform.tray()->menu_open);
  platform.click_tray(MouseButton::kRight, MouseButtonState::kDown);
  EXPECT_TRUE(platform.tray()->menu_open);
  EXPECT_EQ(clicks,
            (std::vector<std::string>{"tray left down", "tray left up", "tray other down"}));
}

TEST_F(TrayTest, MenuOnLeftClickOpensItWithTheLeftButton) {
  ASSERT_TRUE(build_tray(true).ok());
  platform.click_tray(MouseButton::kLeft, MouseButtonState::kDown);
  EXPECT_TRUE(platform.tray()->menu_open);
}

TEST_F(TrayTest, FailedCreationsAreErrors) {
  platform.fail_once("check_menu_item.create", "no menus today");
  Result<TrayIcon> tray = build_tray();
  ASSERT_FALSE(tray.ok());
  EXPECT_EQ(tray.error().message, "no menus today");

  // The earlier failure was used up by one creation, so this build gets through its menu and fails
  // at the tray itself.
  platform.fail_once("tray.create", "the notification area refused");
  tray = build_tray();
  ASSERT_FALSE(tray.ok());
  EXPECT_FALSE(platform.tray().has_value());
  // With no tray there is nothing to press, and the handlers of the failed builder must stay
  // silent.
  platform.press_tray(MouseButton::kLeft);
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace velkaris::shell
