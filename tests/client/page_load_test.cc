// The page-load hook: login-side pages lose their context menu, game pages enlarge the window,
// and the first game page sets the title and registers the hotkeys.

#include "client/page_load.h"

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "client_test.h"

namespace velkaris::client::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kContextMenuScriptText =
    "\n  window.addEventListener(\"contextmenu\", (e) => e.preventDefault(), false);\n";
constexpr std::string_view kTitleTail =
    " - Dravik游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏. 2.Alt + A 为老板键. "
    "3.按Ctrl+R键刷新游戏.";

std::string expected_title(std::string_view server, std::string_view previous = "Velkaris") {
  return "双线" + std::string(server) + "服 - " + std::string(previous) + std::string(kTitleTail);
}

const std::vector<shell::Shortcut> kGameHotkeys = {
    {shell::Modifier::kNone, shell::Key::kEscape},
    {shell::Modifier::kNone, shell::Key::kF11},
    {shell::Modifier::kAlt, shell::Key::kA},
};

class PageLoadTest : public ClientTest {
 protected:
  PageLoadTest() { start(); }
};

TEST_F(PageLoadTest, StartPageGetsTheScriptOnBothNotificationsAndStaysSmall) {
  platform.load_page("main", make_context().config.windows.front().url.href());

  EXPECT_THAT(game().evaluated_scripts,
              ElementsAre(kContextMenuScriptText, kContextMenuScriptText));
  EXPECT_THAT(platform.sleeps(), IsEmpty());
  EXPECT_FALSE(game().maximizable);
  EXPECT_FALSE(game().resizable);
  EXPECT_FALSE(game().maximized);
  EXPECT_EQ(game().outer_size, (shell::PhysicalSize{616, 469}));
  EXPECT_THAT(platform.registered_shortcuts(), IsEmpty());
}

TEST_F(PageLoadTest, EachNotificationActsAlike) {
  platform.page_load("main", site_page(""), shell::PageLoadStage::kFinished);
  EXPECT_EQ(game().evaluated_scripts.size(), 1u);
  platform.page_load("main", site_page("is_client=1"), shell::PageLoadStage::kStarted);
  EXPECT_EQ(platform.sleeps().size(), 1u);
  EXPECT_TRUE(game().maximized);
}

struct MarkerCase {
  std::string name;
  std::string address;
  bool game_page;
  friend void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }
};

class MarkerTest : public PageLoadTest, public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(MarkerTest, OnlyTheRawMarkerMakesAGamePage) {
  platform.load_page("main", GetParam().address);

  if (GetParam().game_page) {
    EXPECT_THAT(game().evaluated_scripts, IsEmpty());
    EXPECT_TRUE(game().maximized);
    EXPECT_TRUE(game().maximizable);
    EXPECT_TRUE(game().resizable);
  } else {
    EXPECT_EQ(game().evaluated_scripts.size(), 2u);
    EXPECT_FALSE(game().maximized);
    EXPECT_FALSE(game().maximizable);
    EXPECT_FALSE(game().resizable);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, MarkerTest,
    ::testing::Values(MarkerCase{"Exact", site_page("is_client=1"), true},
                      MarkerCase{"LongerValue", site_page("is_client=10"), true},
                      MarkerCase{"LongerName", site_page("xis_client=1"), true},
                      MarkerCase{"AfterOtherPairs", site_page("a=b&is_client=1&c"), true},
                      MarkerCase{"NoQuery", site_page(""), false},
                      MarkerCase{"EmptyQuery", site_page("") + "?", false},
                      MarkerCase{"UpperCase", site_page("IS_CLIENT=1"), false},
                      MarkerCase{"EncodedEquals", site_page("is_client%3D1"), false},
                      MarkerCase{"OnlyInFragment", site_page("") + "#is_client=1", false},
                      MarkerCase{"QueryAndFragment", site_page("a=1") + "#is_client=1", false},
                      MarkerCase{"Unparsable", "not a url ?is_client=1", false}),
    [](const auto& info) { return info.param.name; });

struct TitleCase {
  std::string name;
  std::string query;
  std::string server;
  friend void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }
};

class TitleTest : public PageLoadTest, public ::testing::WithParamInterface<TitleCase> {};

TEST_P(TitleTest, FirstGamePagePutsTheServerIntoTheTitle) {
  enter_game(GetParam().query);
  EXPECT_EQ(game().title, expected_title(GetParam().server));
}

INSTANTIATE_TEST_SUITE_P(
    Queries, TitleTest,
    ::testing::Values(TitleCase{"MarkerFirst", "is_client=1&domain=s12", "12"},
                      TitleCase{"DomainFirst", "domain=s12&is_client=1", "12"},
                      TitleCase{"UpperCaseSStays", "is_client=1&domain=S12s", "S12"},
                      TitleCase{"DecodedBeforeRemoval", "is_client=1&domain=%7312", "12"},
                      TitleCase{"EmptyValue", "is_client=1&domain=", ""},
                      TitleCase{"FirstPairCounts", "is_client=1&domain=s3&domain=s4", "3"},
                      TitleCase{"PlusIsSpace", "is_client=1&domain=a+b", "a b"},
                      TitleCase{"PlaceholderInValue", "is_client=1&domain=%7B%7D", "{}"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PageLoadTest, TheWholeTitleIsTheTemplateFilledIn) {
  enter_game("is_client=1&domain=s12");
  EXPECT_EQ(
      game().title,
      "双线12服 - Velkaris - Dravik游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏. 2.Alt + A "
      "为老板键. 3.按Ctrl+R键刷新游戏.");
}

TEST_F(PageLoadTest, FirstGamePageWithoutDomainKeepsTheTitleForGood) {
  enter_game("is_client=1");
  EXPECT_EQ(game().title, "Velkaris");
  EXPECT_EQ(platform.registered_shortcuts(), kGameHotkeys);

  enter_game("is_client=1&domain=s12");
  EXPECT_EQ(game().title, "Velkaris");
}

TEST_F(PageLoadTest, EveryGamePageNotificationPausesAndMaximizesButOnlyTheFirstRegisters) {
  enter_game("is_client=1&domain=s12");
  EXPECT_EQ(platform.registered_shortcuts(), kGameHotkeys);
  const std::string title = game().title;

  // The player restores the window; the next game page enlarges it again.
  platform.load_page("main", site_page(""));
  EXPECT_TRUE(game().resizable);
  EXPECT_TRUE(game().maximizable);
  enter_game("is_client=1&domain=s7");

  using std::chrono::milliseconds;
  EXPECT_THAT(platform.sleeps(), ElementsAre(milliseconds(1000), milliseconds(1000),
                                             milliseconds(1000), milliseconds(1000)));
  EXPECT_EQ(game().title, title);
  EXPECT_EQ(platform.registered_shortcuts(), kGameHotkeys);
  EXPECT_EQ(game().evaluated_scripts.size(), 2u);  // only the login-side page in between
  int maximize_calls = 0;
  for (const auto& call : platform.calls()) maximize_calls += call.starts_with("window.maximize");
  EXPECT_EQ(maximize_calls, 4);
}

TEST_F(PageLoadTest, GamePageStepsRunInOrderAfterThePause) {
  enter_game("is_client=1&domain=s12");
  std::vector<std::string> steps;
  for (const auto& call : platform.calls()) {
    for (const char* step :
         {"sleep", "window.set_maximizable", "window.maximize", "window.set_resizable",
          "window.title", "window.set_title", "shortcut.register"}) {
      if (call.starts_with(std::string(step) + " ") || call == step) steps.push_back(step);
    }
  }
  ASSERT_GE(steps.size(), 7u);
  EXPECT_THAT(
      std::vector<std::string>(steps.begin(), steps.begin() + 7),
      ElementsAre("sleep", "window.set_maximizable", "window.maximize", "window.set_resizable",
                  "window.title", "window.set_title", "shortcut.register"));
}

TEST_F(PageLoadTest, AHotkeyThatIsTakenWritesItsLineAndTheOthersWork) {
  platform.fail_once("shortcut.register", "Esc is taken");
  enter_game("is_client=1&domain=s12");

  EXPECT_THAT(platform.stderr_text(), ::testing::EndsWith("Esc is taken\n"));
  EXPECT_EQ(platform.registered_shortcuts().size(), 2u);
  platform.press_key("alt+a");
  EXPECT_FALSE(game().visible);
}

TEST_F(PageLoadTest, FailedHotkeyRegistrationWritesALinePerKeyAndIsNotRetried) {
  platform.fail("shortcut.register", "taken");
  enter_game("is_client=1&domain=s12");

  // The platform's message, whatever its wording, once per hotkey, each with its line feed.
  const std::string written = platform.stderr_text();
  EXPECT_THAT(written, ::testing::EndsWith("taken\n"));
  EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 3);
  for (const char* key : {"escape", "f11", "alt+a"}) {
    EXPECT_NE(written.find(key), std::string::npos) << key << " in " << written;
  }
  EXPECT_EQ(game().title, expected_title("12"));
  EXPECT_TRUE(game().maximized);

  platform.clear_failures();
  enter_game("is_client=1");
  EXPECT_EQ(platform.stderr_text(), written);
  EXPECT_THAT(platform.registered_shortcuts(), IsEmpty());
}

TEST_F(PageLoadTest, EventsDuringThePauseWaitForTheNotification) {
  bool posted = false;
  platform.on_sleep([&](std::chrono::milliseconds) {
    if (posted) return;
    posted = true;
    // Acts only on a maximizable window: handled at once it would do nothing.
    platform.choose_menu_item("full_screen");
  });
  enter_game("is_client=1");
  EXPECT_TRUE(game().fullscreen);
}

}  // namespace
}  // namespace velkaris::client::test
