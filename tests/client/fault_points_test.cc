// Every fault point ends the process with the fatal exit status and names itself.

#include <ostream>
#include <string>

#include "client/lib.h"
#include "client/page_load.h"
#include "client/tray.h"
#include "client/window_event.h"
#include "client_test.h"
#include "shell/common/events.h"
#include "shell/common/fatal.h"

namespace velkaris::client::test {
namespace {

class FaultPointTest;

struct FaultCase {
  std::string name;
  void (*trigger)(FaultPointTest&);
  std::string message;  // a regular expression for standard error
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }
};

class FaultPointTest : public ClientTest, public ::testing::WithParamInterface<FaultCase> {
 public:
  using ClientTest::app;
  using ClientTest::build;
  using ClientTest::enter_game;
  using ClientTest::platform;
  using ClientTest::start;

  void started_game() {
    start();
    enter_game();
  }
  void press(std::string_view hotkey) { platform.press_key(hotkey); }
  void choose(std::string_view id) { platform.choose_menu_item(id); }
  void menu_event_before_start(std::string_view id) {
    build();
    on_menu_event(app(), shell::MenuEvent{std::string(id)});
  }
};

TEST_P(FaultPointTest, EndsTheProcessNamingTheFaultPoint) {
  EXPECT_EXIT(GetParam().trigger(*this), ::testing::ExitedWithCode(shell::kFatalExitCode),
              GetParam().message);
}

using T = FaultPointTest;

INSTANTIATE_TEST_SUITE_P(
    FaultPoints, FaultPointTest,
    ::testing::Values(
        FaultCase{"Lib24Version", [](T&) { (void)make_context("one.two", "https://a.example/"); },
                  "fatal error at lib line 24: "},
        FaultCase{"Lib24StartUrl", [](T&) { (void)make_context("1.2.5", "no url"); },
                  "fatal error at lib line 24: "},
        FaultCase{"Setup17", [](T& t) { t.start(context_without_windows()); },
                  "fatal error at setup line 17: "},
        FaultCase{"PageLoad56",
                  [](T& t) {
                    t.start();
                    t.platform.fail("webview.eval", "engine gone");
                    t.platform.load_page("main", site_page(""));
                  },
                  "fatal error at page_load line 56: .*engine gone"},
        FaultCase{"PageLoad22",
                  [](T& t) {
                    t.start();
                    t.platform.fail("window.set_maximizable");
                    t.enter_game();
                  },
                  "fatal error at page_load line 22: "},
        FaultCase{"PageLoad23",
                  [](T& t) {
                    t.start();
                    t.platform.fail("window.maximize");
                    t.enter_game();
                  },
                  "fatal error at page_load line 23: "},
        FaultCase{"PageLoad24",
                  [](T& t) {
                    t.start();
                    t.platform.fail("window.set_resizable");
                    t.enter_game();
                  },
                  "fatal error at page_load line 24: "},
        FaultCase{"PageLoad34",
                  [](T& t) {
                    t.start();
                    t.platform.fail("window.title");
                    t.enter_game("is_client=1&domain=s1");
                  },
                  "fatal error at page_load line 34: "},
        FaultCase{"PageLoad37",
                  [](T& t) {
                    t.start();
                    t.platform.fail("window.set_title");
                    t.enter_game("is_client=1&domain=s1");
                  },
                  "fatal error at page_load line 37: "},
        FaultCase{"PageLoad71",
                  [](T& t) {
                    t.build();
                    on_hotkey(t.app(), {shell::Modifier::kNone, shell::Key::kF11},
                              shell::ShortcutState::kPressed);
                  },
                  "fatal error at page_load line 71: "},
        FaultCase{"PageLoad76",
                  [](T& t) {
                    t.started_game();
                    t.platform.fail("window.set_fullscreen");
                    t.press("f11");
                  },
                  "fatal error at page_load line 76: "},
        FaultCase{"PageLoad80",
                  [](T& t) {
                    t.started_game();
                    t.platform.fail("window.set_fullscreen");
                    t.press("escape");
                  },
                  "fatal error at page_load line 80: "},
        FaultCase{"PageLoad87",
                  [](T& t) {
                    t.started_game();
                    t.platform.fail("window.hide");
                    t.press("alt+a");
                  },
                  "fatal error at page_load line 87: "},
        FaultCase{"PageLoad89",
                  [](T& t) {
                    t.started_game();
                    t.press("alt+a");
                    t.platform.fail("window.show");
                    t.press("alt+a");
                  },
                  "fatal error at page_load line 89: "},
        FaultCase{"PageLoad90",
                  [](T& t) {
                    t.started_game();
                    t.press("alt+a");
                    t.platform.fail("window.set_foreground");
                    t.press("alt+a");
                  },
                  "fatal error at page_load line 90: "},
        FaultCase{"WindowEvent8",
                  [](T& t) {
                    t.start();
                    const shell::Window window = *t.app().window("main");
                    t.platform.answer_dialogs({headless::DialogAnswer::kAccept});
                    t.platform.request_close("main");
                    shell::CloseRequest request;
                    window_event(window, {shell::WindowEvent::Kind::kCloseRequested, &request});
                  },
                  "fatal error at window_event line 8: "},
        FaultCase{"CloseQuestionCannotBeAsked",
                  [](T& t) {
                    t.start();
                    t.platform.fail("dialog.show", "no dialog today");
                    t.platform.request_close("main");
                  },
                  "^velkaris: no dialog today\n$"},
        FaultCase{"Tray43",
                  [](T& t) {
                    shell::Context context = make_context();
                    context.default_window_icon.reset();
                    t.start(std::move(context));
                  },
                  "fatal error at tray line 43: "},
        FaultCase{"Tray49", [](T& t) { t.menu_event_before_start("full_screen"); },
                  "fatal error at tray line 49: "},
        FaultCase{"Tray52",
                  [](T& t) {
                    t.started_game();
                    t.platform.fail("window.set_fullscreen");
                    t.choose("full_screen");
                  },
                  "fatal error at tray line 52: "},
        FaultCase{"Tray57", [](T& t) { t.menu_event_before_start("refresh"); },
                  "fatal error at tray line 57: "},
        FaultCase{"Tray58",
                  [](T& t) {
                    t.start();
                    t.platform.fail("webview.eval");
                    t.choose("refresh");
                  },
                  "fatal error at tray line 58: "},
        FaultCase{"Tray65",
                  [](T& t) {
                    t.start();
                    t.platform.fail("program.start", "no launcher");
                    t.choose("official_website");
                  },
                  "fatal error at tray line 65: .*no launcher"},
        FaultCase{"Tray95",
                  [](T& t) {
                    t.start();
                    t.platform.fail("program.start");
                    t.choose("contact_us");
                  },
                  "fatal error at tray line 95: "},
        FaultCase{"Tray69", [](T& t) { t.menu_event_before_start("mute"); },
                  "fatal error at tray line 69: "},
        FaultCase{"Tray82",
                  [](T& t) {
                    t.start();
                    t.platform.fail_native_core_view(true);
                    t.choose("mute");
                  },
                  "fatal error at tray line 82: "},
        FaultCase{"Tray84Missing",
                  [](T& t) {
                    t.start();
                    t.platform.native_audio_missing(true);
                    t.choose("mute");
                  },
                  "fatal error at tray line 84: "},
        FaultCase{"Tray84Failing",
                  [](T& t) {
                    t.start();
                    t.platform.fail_native_audio(true);
                    t.choose("mute");
                  },
                  "fatal error at tray line 84: "},
        FaultCase{"Tray140",
                  [](T& t) {
                    t.build(context_without_windows());
                    on_menu_event(t.app(), shell::MenuEvent{"official_website"});
                  },
                  "fatal error at tray line 140: "}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace velkaris::client::test
