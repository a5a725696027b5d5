// The configuration record, the assembly and the whole run of the program.

#include "client/lib.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "client/site.h"
#include "client_test.h"
#include "shell/common/fatal.h"

namespace velkaris::client::test {
namespace {

using ::testing::ElementsAre;

TEST(ConfigurationTest, DescribesTheApplicationAndItsOneHiddenLoginWindow) {
  const shell::Context context = make_context();
  const shell::AppConfig& config = context.config;

  EXPECT_EQ(config.product_name, "Velkaris");
  EXPECT_EQ(config.package_description, "Velkaris");
  EXPECT_EQ(config.version,
            (shell::Version{.major = 1, .minor = 2, .patch = 5, .pre_release = "", .build = ""}));
  EXPECT_EQ(config.identifier, "vlks." + std::string(site::kHost));
  ASSERT_EQ(config.windows.size(), 1u);

  const shell::WindowConfig& window = config.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.url.href(), std::string(site::kOrigin) + "/vlks/client/login.php");
  EXPECT_EQ(window.title, "Velkaris");
  EXPECT_EQ(window.width, 600);
  EXPECT_EQ(window.height, 430);
  EXPECT_FALSE(window.visible);
  EXPECT_FALSE(window.resizable);
  EXPECT_FALSE(window.maximizable);
  EXPECT_TRUE(window.minimizable);
  EXPECT_TRUE(window.closable);
  EXPECT_TRUE(window.decorations);
  EXPECT_TRUE(window.focus);
  EXPECT_EQ(window.theme, shell::Theme::kDark);
  EXPECT_TRUE(window.drag_drop_handled_by_host);
  EXPECT_FALSE(window.zoom_hotkeys);
  EXPECT_FALSE(window.incognito);

  ASSERT_TRUE(context.default_window_icon.has_value());
  EXPECT_EQ(context.default_window_icon->width, 32u);
  EXPECT_EQ(context.default_window_icon->height, 32u);
  EXPECT_EQ(context.default_window_icon->rgba.size(), 4096u);
}

TEST(ConfigurationTest, SiteAddressesShareTheOrigin) {
  const std::string origin(site::kOrigin);
  EXPECT_EQ(site::kStartUrl, origin + "/vlks/client/login.php");
  EXPECT_EQ(site::kServiceUrl, origin + "/service/");
  EXPECT_EQ(site::kRemoteUrlPattern, origin + "/*");
  EXPECT_TRUE(origin.find("://" + std::string(site::kHost)) != std::string::npos);
}

TEST(AssemblyTest, RegistersTheFourServicesInOrder) {
  const shell::Builder builder = assemble();
  EXPECT_THAT(builder.services(),
              ElementsAre(shell::Service::kNotification, shell::Service::kPositioner,
                          shell::Service::kDialog, shell::Service::kShell));
}

TEST_F(ClientTest, TheWindowIsCreatedHiddenFromTheConfiguration) {
  build();
  platform.set_local_data_dir("/home/player/.local/share");
  platform.start();

  EXPECT_EQ(game().url, std::string(site::kOrigin) + "/vlks/client/login.php");
  // Windows joins with its own separator; otherwise to the letter.
  EXPECT_EQ(std::filesystem::path(game().profile_dir.value_or("")).make_preferred().string(),
            std::filesystem::path("/home/player/.local/share/vlks." + std::string(site::kHost))
                .make_preferred()
                .string());
  // The first call on the new window is the start-up hook's, and the window was hidden then.
  const auto calls = platform.calls();
  const auto created = std::find(calls.begin(), calls.end(), "window.create main");
  ASSERT_NE(created, calls.end());
  EXPECT_EQ(*(created + 1), "window.current_monitor main");
}

// A later start of the program: the player wants the game, wherever it went.
TEST_F(ClientTest, ALaterStartBringsTheGameBackFromWhereverItIs) {
  const std::pair<const char*, std::function<void()>> places[] = {
      {"behind another program", [&] { platform.focus_other_program(); }},
      {"minimised", [&] { platform.minimize("main"); }},
      {"hidden by the boss key", [&] { platform.press_key("alt+a"); }},
      {"minimised, then hidden by the boss key",
       [&] {
         platform.minimize("main");
         platform.press_key("alt+a");
       }},
      {"in the tray",
       [&] {
         platform.answer_dialogs({headless::DialogAnswer::kDecline});
         platform.request_close("main");
       }},
  };
  start();
  enter_game();
  for (const auto& [place, go_there] : places) {
    SCOPED_TRACE(place);
    go_there();
    ASSERT_FALSE(game().visible && !game().minimized && game().foreground);
    platform.start_another_copy();
    EXPECT_TRUE(game().visible);
    EXPECT_FALSE(game().minimized);
    EXPECT_TRUE(game().foreground);
    EXPECT_TRUE(game().maximized) << "the game window comes back as it was";
  }
  EXPECT_TRUE(platform.loop_running());
}

TEST_F(ClientTest, AStartWhileAnotherCopyRunsHandsOverAndMakesNothing) {
  platform.set_running_copy(true);
  build();
  platform.start();
  EXPECT_EQ(platform.window("main"), nullptr);
  EXPECT_FALSE(platform.tray().has_value());
  EXPECT_EQ(platform.exit_code(), 0);
  EXPECT_EQ(platform.stderr_text(), "");
}

TEST_F(ClientTest, AStartThatCannotTellStartsTheGameAndSaysSo) {
  platform.fail("app.claim_instance", "no session bus");
  start();
  EXPECT_TRUE(game().visible);
  EXPECT_EQ(platform.stderr_text(),
            "velkaris: cannot tell whether another copy is running (no session bus); starting "
            "anyway\n");
}

TEST(RunTest, RunsTheProgramUntilTheTrayQuits) {
  EXPECT_EXIT(
      {
        headless::Platform platform;
        platform.fail("shortcut.register", "hotkeys are taken");
        platform.load_page("main", std::string(site::kOrigin) + "/vlks/game.php?is_client=1");
        platform.choose_menu_item("quit");
        run(platform.backend());
      },
      ::testing::ExitedWithCode(0), "hotkeys are taken\n$");
}

TEST(RunTest, AStartFailureIsAFaultOfLib25) {
  EXPECT_EXIT(
      {
        headless::Platform platform;
        platform.fail("app.init", "no display");
        run(platform.backend());
      },
      ::testing::ExitedWithCode(shell::kFatalExitCode),
      "fatal error at lib line 25: an error occurred while running the application: no display");
}

}  // namespace
}  // namespace velkaris::client::test
