// The tray menu's actions.

#include <ostream>
#include <string>
#include <vector>

#include "client/site.h"
#include "client/tray.h"
#include "client_test.h"
#include "flags_for_testing.h"

namespace velkaris::client::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TrayMenuTest : public ClientTest {
 protected:
  TrayMenuTest() { start(); }
};

// The headless desktop opens addresses as a Linux desktop does.
constexpr std::string_view kLauncher = "xdg-open";

TEST_F(TrayMenuTest, OfficialWebsiteOpensTheSiteInTheBrowser) {
  platform.choose_menu_item("official_website");
  ASSERT_EQ(platform.launched().size(), 1u);
  EXPECT_EQ(platform.launched()[0].program, kLauncher);
  EXPECT_EQ(platform.launched()[0].argument, std::string(site::kOrigin) + "/vlks/");
  EXPECT_TRUE(game().visible);
  EXPECT_FALSE(game().fullscreen);
}

TEST_F(TrayMenuTest, OfficialWebsiteComesFromTheConfigurationNotTheCurrentPage) {
  enter_game("is_client=1&domain=s12");
  platform.choose_menu_item("official_website");
  EXPECT_EQ(platform.launched().at(0).argument, std::string(site::kOrigin) + "/vlks/");
}

struct AddressCase {
  std::string start_url;
  std::string address;
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.start_url; }
};

class OfficialAddressTest : public ClientTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(OfficialAddressTest, RemovesEveryLoginPathLeftToRight) {
  shell::Context context = make_context();
  context.config.windows.front().url = *url::Url::parse(GetParam().start_url);
  EXPECT_EQ(official_site_address(build(std::move(context))), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    StartUrls, OfficialAddressTest,
    ::testing::Values(
        AddressCase{"https://a.example/vlks/client/login.php", "https://a.example/vlks/"},
        AddressCase{"https://a.example/client/login.phpclient/login.php/x?client/login.php",
                    "https://a.example//x?"},
        // After one removal the text left behind is not searched again.
        AddressCase{"https://a.example/client/client/login.phplogin.php",
                    "https://a.example/client/login.php"},
        AddressCase{"https://a.example/other", "https://a.example/other"},
        // Written out as serialised: the host is lowered and the path gains its "/".
        AddressCase{"HTTPS://A.EXAMPLE", "https://a.example/"}));

TEST_F(TrayMenuTest, ContactUsOpensTheServicePage) {
  platform.choose_menu_item("contact_us");
  ASSERT_EQ(platform.launched().size(), 1u);
  EXPECT_EQ(platform.launched()[0].program, kLauncher);
  EXPECT_EQ(platform.launched()[0].argument, std::string(site::kOrigin) + "/service/");
}

TEST_F(TrayMenuTest, FullScreenWaitsForTheGamePageAndNeverSwitchesOff) {
  platform.choose_menu_item("full_screen");
  EXPECT_FALSE(game().fullscreen);

  enter_game();
  platform.choose_menu_item("full_screen");
  EXPECT_TRUE(game().fullscreen);
  platform.choose_menu_item("full_screen");
  EXPECT_TRUE(game().fullscreen);

  platform.press_key("escape");
  EXPECT_FALSE(game().fullscreen);
}

TEST_F(TrayMenuTest, FullScreenTakesAnUnreadableMaximizableAsFalse) {
  enter_game();
  platform.fail("window.is_maximizable");
  platform.choose_menu_item("full_screen");
  EXPECT_FALSE(game().fullscreen);
}

TEST_F(TrayMenuTest, MuteTogglesTheTickTheFlagAndTheWebView) {
  platform.choose_menu_item("mute");
  EXPECT_TRUE(platform.tray()->menu.at(3).checked);
  EXPECT_TRUE(for_testing::mute_flag());
  EXPECT_TRUE(game().muted);

  platform.choose_menu_item("refresh");  // the web view stays muted across a reload
  EXPECT_TRUE(game().muted);

  platform.choose_menu_item("mute");
  EXPECT_FALSE(platform.tray()->menu.at(3).checked);
  EXPECT_FALSE(for_testing::mute_flag());
  EXPECT_FALSE(game().muted);
}

TEST_F(TrayMenuTest, MuteIgnoresAWebViewThePlatformCannotReach) {
  platform.fail_once("webview.with_native");
  platform.choose_menu_item("mute");
  // The tick flipped by itself; the flag did not.
  EXPECT_TRUE(platform.tray()->menu.at(3).checked);
  EXPECT_FALSE(for_testing::mute_flag());
  EXPECT_FALSE(game().muted);

  platform.choose_menu_item("mute");
  EXPECT_TRUE(for_testing::mute_flag());
  EXPECT_TRUE(game().muted);
}

TEST_F(TrayMenuTest, MuteIgnoresAFailedSetMutedButTheFlagHasFlipped) {
  platform.fail_set_muted(true);
  platform.choose_menu_item("mute");
  EXPECT_TRUE(for_testing::mute_flag());
  EXPECT_FALSE(game().muted);
  EXPECT_EQ(platform.stderr_text(), "");

  platform.fail_set_muted(false);
  platform.choose_menu_item("mute");
  EXPECT_FALSE(for_testing::mute_flag());
  EXPECT_FALSE(game().muted);
}

TEST_F(TrayMenuTest, MuteAndRefreshActOnAHiddenWindowWithoutShowingIt) {
  platform.answer_dialogs({headless::DialogAnswer::kDecline});
  platform.request_close("main");
  ASSERT_FALSE(game().visible);

  platform.choose_menu_item("mute");
  platform.choose_menu_item("refresh");
  EXPECT_TRUE(game().muted);
  EXPECT_THAT(game().evaluated_scripts, ElementsAre("window.location.reload();"));
  EXPECT_FALSE(game().visible);
}

TEST_F(TrayMenuTest, RefreshHandsTheReloadScriptToTheWebView) {
  platform.choose_menu_item("refresh");
  EXPECT_THAT(game().evaluated_scripts, ElementsAre("window.location.reload();"));
}

TEST_F(TrayMenuTest, HelpShowsItsDialogFromATask) {
  platform.choose_menu_item("help");
  platform.choose_menu_item("help");
  platform.wait_for_tasks();

  const auto dialogs = platform.dialogs();
  ASSERT_EQ(dialogs.size(), 2u);
  for (const auto& record : dialogs) {
    EXPECT_FALSE(record.from_event_loop);
    EXPECT_EQ(record.dialog.title, "使用帮助");
    EXPECT_EQ(record.dialog.text,
              "1.F11键进入全屏/Esc键取消全屏. \n2.Alt + A 为老板键. \n3.按Ctrl+R键刷新游戏.");
    EXPECT_EQ(record.dialog.icon, shell::DialogIcon::kInfo);
    EXPECT_FALSE(record.dialog.ok_label.has_value());
    EXPECT_FALSE(record.dialog.cancel_label.has_value());
  }
  EXPECT_EQ(platform.stderr_text(), "");
}

TEST_F(TrayMenuTest, AFailedHelpDialogEndsOnlyItsTaskWithALine) {
  platform.fail("dialog.show", "no dialog service");
  platform.choose_menu_item("help");
  platform.wait_for_tasks();

  EXPECT_EQ(platform.stderr_text(), "no dialog service\n");
  EXPECT_TRUE(platform.loop_running());
}

TEST_F(TrayMenuTest, QuitEndsAtOnceWithCodeZeroAndNoQuestion) {
  platform.choose_menu_item("quit");
  EXPECT_EQ(platform.exit_code(), 0);
  EXPECT_FALSE(platform.loop_running());
  EXPECT_THAT(platform.dialogs(), IsEmpty());
}

TEST_F(TrayMenuTest, UnknownIdsAreIgnored) {
  const auto calls_before = platform.calls().size();
  for (const char* id : {"Quit", "quit ", "", "mute2", "separator"}) platform.choose_menu_item(id);
  on_menu_event(app(), shell::MenuEvent{"MUTE"});

  EXPECT_TRUE(platform.loop_running());
  EXPECT_FALSE(for_testing::mute_flag());
  EXPECT_THAT(platform.launched(), IsEmpty());
  EXPECT_THAT(platform.dialogs(), IsEmpty());
  EXPECT_THAT(game().evaluated_scripts, IsEmpty());
  EXPECT_EQ(platform.calls().size(), calls_before);
}

}  // namespace
}  // namespace velkaris::client::test
