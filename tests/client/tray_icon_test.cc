// The tray icon's mouse events: only the release of the left button brings the game window back.

#include <string>

#include "client/tray.h"
#include "client_test.h"

namespace velkaris::client::test {
namespace {

using headless::DialogAnswer;
using shell::MouseButton;
using shell::MouseButtonState;

class TrayIconTest : public ClientTest {
 protected:
  TrayIconTest() {
    start();
    platform.answer_dialogs({DialogAnswer::kDecline});
    platform.request_close("main");  // hidden, as after "最小化到系统托盘"
  }
};

TEST_F(TrayIconTest, LeftReleaseShowsTheWindowAndBringsItToTheFront) {
  ASSERT_FALSE(game().visible);
  platform.click_tray(MouseButton::kLeft, MouseButtonState::kDown);
  EXPECT_FALSE(game().visible);
  platform.click_tray(MouseButton::kLeft, MouseButtonState::kUp);
  EXPECT_TRUE(game().visible);
  EXPECT_TRUE(game().foreground);
}

TEST_F(TrayIconTest, OtherMouseEventsDoNothing) {
  platform.press_tray(MouseButton::kRight);
  platform.press_tray(MouseButton::kMiddle);
  for (const auto kind : {shell::TrayIconEvent::Kind::kEnter, shell::TrayIconEvent::Kind::kMove,
                          shell::TrayIconEvent::Kind::kLeave}) {
    platform.hover_tray(kind);
  }
  EXPECT_FALSE(game().visible);
}

TEST_F(TrayIconTest, BringsAWindowBehindOthersToTheFront) {
  platform.press_tray(MouseButton::kLeft);
  platform.focus_other_program();
  ASSERT_FALSE(game().foreground);
  platform.press_tray(MouseButton::kLeft);
  EXPECT_TRUE(game().foreground);
}

TEST_F(TrayIconTest, AMinimizedWindowStaysMinimized) {
  platform.press_tray(MouseButton::kLeft);
  platform.minimize("main");
  platform.press_tray(MouseButton::kLeft);
  EXPECT_TRUE(game().visible);
  EXPECT_TRUE(game().minimized);
}

TEST_F(TrayIconTest, AFailedShowIsDroppedAndTheForegroundStillAsked) {
  platform.fail("window.show");
  platform.press_tray(MouseButton::kLeft);
  EXPECT_FALSE(game().visible);
  EXPECT_EQ(platform.calls().back().substr(0, 21), "window.set_foreground");
  EXPECT_TRUE(platform.loop_running());
}

TEST_F(TrayIconTest, AFailedForegroundIsDropped) {
  platform.fail("window.set_foreground");
  platform.press_tray(MouseButton::kLeft);
  EXPECT_TRUE(game().visible);
  EXPECT_TRUE(platform.loop_running());
  EXPECT_EQ(platform.stderr_text(), "");
}

TEST_F(ClientTest, TrayIconEventWithoutAGameWindowIsPassedOver) {
  build();  // the loop has not started: no window exists yet
  shell::TrayIconEvent click;
  click.kind = shell::TrayIconEvent::Kind::kClick;
  click.button = MouseButton::kLeft;
  click.button_state = MouseButtonState::kUp;

  handle_tray_icon_event(app(), click);
  for (const auto& call : platform.calls()) EXPECT_FALSE(call.starts_with("window.")) << call;
}

}  // namespace
}  // namespace velkaris::client::test
