// The close question: closing the game goes ahead only on "关闭游戏"; otherwise the game window
// is hidden (minimised where no tray icon could bring it back) and keeps running.

#include <string>
#include <vector>

#include "client_test.h"
#include "shell/common/dialog.h"

namespace velkaris::client::test {
namespace {

using headless::DialogAnswer;

class CloseTest : public ClientTest {
 protected:
  CloseTest() { start(); }
};

TEST_F(CloseTest, AsksWithTheFixedTextsFromTheEventLoop) {
  platform.answer_dialogs({DialogAnswer::kDecline});
  platform.request_close("main");

  const auto dialogs = platform.dialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  const shell::MessageDialog& dialog = dialogs[0].dialog;
  EXPECT_EQ(dialog.title, "请确认");
  EXPECT_EQ(dialog.text, "确认要关闭该游戏吗?");
  EXPECT_EQ(dialog.icon, shell::DialogIcon::kInfo);
  EXPECT_EQ(dialog.ok_label, "关闭游戏");
  EXPECT_EQ(dialog.cancel_label, "最小化到系统托盘");
  EXPECT_TRUE(dialogs[0].from_event_loop);
}

TEST_F(CloseTest, AcceptingClosesTheWindowAndEndsTheLoopAlthoughTheTrayIsThere) {
  ASSERT_TRUE(platform.tray().has_value());
  platform.answer_dialogs({DialogAnswer::kAccept});
  platform.request_close("main");

  EXPECT_FALSE(game().exists);
  EXPECT_FALSE(platform.loop_running());
  EXPECT_EQ(platform.exit_code(), 0);
}

class DeclineTest : public CloseTest, public ::testing::WithParamInterface<DialogAnswer> {};

TEST_P(DeclineTest, CancelsTheCloseAndHidesTheWindow) {
  platform.answer_dialogs({GetParam()});
  platform.request_close("main");

  EXPECT_TRUE(game().exists);
  EXPECT_FALSE(game().visible);
  EXPECT_FALSE(game().minimized);
  EXPECT_TRUE(platform.loop_running());
}

INSTANTIATE_TEST_SUITE_P(Answers, DeclineTest,
                         ::testing::Values(DialogAnswer::kDecline, DialogAnswer::kDismiss),
                         [](const ::testing::TestParamInfo<DialogAnswer>& info) {
                           return info.param == DialogAnswer::kDecline ? "SecondButton"
                                                                       : "Dismissed";
                         });

// With no tray host the icon is nowhere to click: a hidden window could never come back (no
// hotkey exists before the first game page), so the window goes to the taskbar instead.
TEST_F(CloseTest, WithoutATrayHostTheWindowIsMinimisedNotHidden) {
  ASSERT_TRUE(game().visible);
  platform.set_tray_host(false);
  platform.answer_dialogs({DialogAnswer::kDecline});
  platform.request_close("main");

  EXPECT_TRUE(game().exists);
  EXPECT_TRUE(game().visible);
  EXPECT_TRUE(game().minimized);
  EXPECT_TRUE(platform.loop_running());

  // Once a tray host shows the icon, the answer hides the window again.
  platform.set_tray_host(true);
  platform.answer_dialogs({DialogAnswer::kDecline});
  platform.request_close("main");
  EXPECT_FALSE(game().visible);
}

TEST_F(CloseTest, AFailedHideStillCancelsTheClose) {
  platform.fail("window.hide");
  platform.answer_dialogs({DialogAnswer::kDecline});
  platform.request_close("main");

  EXPECT_TRUE(game().exists);
  EXPECT_TRUE(game().visible);
  EXPECT_EQ(platform.stderr_text(), "");
}

TEST_F(CloseTest, AsksAgainOnEveryCloseRequest) {
  platform.answer_dialogs({DialogAnswer::kDecline, DialogAnswer::kDecline});
  platform.request_close("main");
  platform.press_tray(shell::MouseButton::kLeft);
  ASSERT_TRUE(game().visible);
  platform.request_close("main");

  EXPECT_EQ(platform.dialogs().size(), 2u);
  EXPECT_FALSE(game().visible);
}

TEST_F(CloseTest, OtherWindowEventsAreIgnored) {
  for (const auto kind :
       {shell::WindowEvent::Kind::kResized, shell::WindowEvent::Kind::kMoved,
        shell::WindowEvent::Kind::kFocused, shell::WindowEvent::Kind::kScaleFactorChanged,
        shell::WindowEvent::Kind::kDragDrop, shell::WindowEvent::Kind::kThemeChanged}) {
    platform.window_event("main", kind);
  }
  EXPECT_TRUE(platform.dialogs().empty());
  EXPECT_TRUE(game().visible);
}

TEST_F(CloseTest, EventsPostedDuringTheQuestionRunAfterTheAnswer) {
  platform.on_dialog([&](const shell::MessageDialog&) {
    // Would be lost if handled now: the window is hidden only once the player has answered.
    platform.press_tray(shell::MouseButton::kLeft);
  });
  platform.answer_dialogs({DialogAnswer::kDecline});
  platform.request_close("main");

  EXPECT_TRUE(game().visible);
  const auto calls = platform.calls();
  const auto hide = std::find_if(calls.begin(), calls.end(),
                                 [](const std::string& c) { return c.starts_with("window.hide"); });
  ASSERT_NE(hide, calls.end());
  EXPECT_NE(std::find_if(hide, calls.end(),
                         [](const std::string& c) { return c.starts_with("window.show"); }),
            calls.end());
}

}  // namespace
}  // namespace velkaris::client::test
