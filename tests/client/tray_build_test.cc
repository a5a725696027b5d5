// The tray build: seven menu items made in one order and shown in another, the tray icon with
// the package description and a copy of the window icon, and the failures it passes on or drops.

#include <string>
#include <vector>

#include "client_test.h"
#include "shell/common/fatal.h"

namespace velkaris::client::test {
namespace {

using ::testing::ElementsAre;

// The item ids in the order of the calls that created them.
std::vector<std::string> created_item_ids(const std::vector<std::string>& calls) {
  std::vector<std::string> ids;
  for (const auto& call : calls) {
    for (const std::string_view prefix : {"menu_item.create ", "check_menu_item.create "}) {
      if (call.starts_with(prefix)) ids.push_back(call.substr(prefix.size()));
    }
  }
  return ids;
}

TEST_F(ClientTest, TrayMenuShowsSevenItemsInDisplayOrder) {
  start();
  ASSERT_TRUE(platform.tray().has_value());
  const headless::TrayState& tray = *platform.tray();

  std::vector<std::string> ids, labels;
  for (const auto& item : tray.menu) {
    ids.push_back(item.id);
    labels.push_back(item.label);
    EXPECT_TRUE(item.enabled) << item.id;
    EXPECT_EQ(item.check, item.id == "mute") << item.id;
    EXPECT_FALSE(item.checked) << item.id;
  }
  EXPECT_THAT(ids, ElementsAre("official_website", "contact_us", "full_screen", "mute", "refresh",
                               "help", "quit"));
  EXPECT_THAT(labels, ElementsAre("游戏官网", "客服中心", "全屏模式", "静音模式", "刷新",
                                  "使用帮助", "退出"));
}

TEST_F(ClientTest, TrayItemsAreCreatedBeforeTheMenuInTheirOwnOrder) {
  start();
  const auto calls = platform.calls();
  EXPECT_THAT(created_item_ids(calls),
              ElementsAre("full_screen", "mute", "refresh", "official_website", "contact_us",
                          "help", "quit"));
  const auto at = [&](std::string_view prefix) {
    return std::find_if(calls.begin(), calls.end(),
                        [&](const std::string& c) { return c.starts_with(prefix); }) -
           calls.begin();
  };
  EXPECT_LT(at("window.show"), at("menu_item.create"));
  EXPECT_LT(at("menu_item.create"), at("menu.create "));
  EXPECT_LT(at("menu.create "), at("tray.create"));
}

TEST_F(ClientTest, TrayIconCarriesTheDescriptionAndTheWindowIcon) {
  const shell::Context context = make_context();
  ASSERT_TRUE(context.default_window_icon.has_value());
  start(context);

  const headless::TrayState& tray = *platform.tray();
  EXPECT_EQ(tray.id, "tray");
  EXPECT_EQ(tray.tooltip, "Velkaris");
  EXPECT_EQ(tray.icon, context.default_window_icon);
  EXPECT_EQ(tray.icon->width, 32u);
  EXPECT_EQ(tray.icon->height, 32u);
  EXPECT_EQ(tray.icon->rgba.size(), 32u * 32u * 4u);
  EXPECT_FALSE(tray.menu_on_left_click);
}

TEST_F(ClientTest, AnIconTheTrayCannotShowLeavesTheTrayWithoutAPicture) {
  shell::Context context = make_context();
  context.default_window_icon = shell::Image{.width = 32, .height = 32, .rgba = "too short"};
  start(context);

  ASSERT_TRUE(platform.tray().has_value());
  EXPECT_FALSE(platform.tray()->icon.has_value());
  EXPECT_EQ(platform.tray()->menu.size(), 7u);
}

TEST_F(ClientTest, ATrayTheSystemRefusesDoesNotStopTheStart) {
  platform.fail("tray.create");
  start();

  EXPECT_FALSE(platform.tray().has_value());
  EXPECT_TRUE(game().visible);
  EXPECT_TRUE(platform.loop_running());
  EXPECT_EQ(platform.stderr_text(), "");
}

// A menu item or the menu that cannot be made stops the start with the platform's message.
class TrayBuildFailureTest : public ClientTest,
                             public ::testing::WithParamInterface<std::string> {};

TEST_P(TrayBuildFailureTest, EndsTheStartWithTheSetupHookFailure) {
  EXPECT_EXIT(
      {
        platform.fail(GetParam(), "no menu today");
        start();
      },
      ::testing::ExitedWithCode(shell::kFatalExitCode),
      "Failed to setup app: error encountered during setup hook: no menu today");
}

INSTANTIATE_TEST_SUITE_P(Operations, TrayBuildFailureTest,
                         ::testing::Values("menu_item.create", "check_menu_item.create",
                                           "menu.create"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

}  // namespace
}  // namespace velkaris::client::test
