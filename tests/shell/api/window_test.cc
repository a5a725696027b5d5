// Window lifetime (close requests, the end of the loop) and the window state the headless
// desktop keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "shell/api/tray.h"
#include "test_app.h"

namespace velkaris::shell {
namespace {

using testing::TestApp;

// Exercises windows through the public API and checks them against the headless platform's record
// of state and calls. The CloseTest cases follow a close request through the window hooks: a hook
// may cancel it, otherwise the window is hidden, destroyed and, if it was the last, the loop ends
// with code 0. WindowStateTest keeps a handle to the main window and compares its getters and
// setters with the desktop's view. WindowEventsTest runs a chain of operations on one window and
// checks the events each step reports.
class CloseTest : public TestApp {
 protected:
  // Builds an app whose hooks record the kind of every window event in kinds and, if asked, cancel
  // close requests. Tests may add hooks of their own to the returned builder before they start it.
  // The flag is captured by value because the hook runs long after this call has returned.
  Builder closing_builder(bool cancel) {
    Builder builder;
    builder.on_window_event([this, cancel](const Window&, const WindowEvent& event) {
      kinds.push_back(event.kind);
      if (event.kind == WindowEvent::Kind::kCloseRequested && cancel) {
        event.close_request->cancel();
      }
    });
    // A second hook still sees the request, cancelled or not.
    builder.on_window_event([this](const Window&, const WindowEvent& event) {
      // Window events of other kinds carry no close request, so the pointer is tested before it is
      // used.
      if (event.close_request) seen_cancelled = event.close_request->cancelled();
    });
    return builder;
  }

  std::vector<WindowEvent::Kind> kinds;
  bool seen_cancelled = false;
};

TEST_F(CloseTest, CancelledRequestKeepsTheWindow) {
  start(closing_builder(true));
  platform.request_close("main");

  EXPECT_TRUE(platform.window("main")->exists);
  EXPECT_TRUE(seen_cancelled);
  EXPECT_TRUE(platform.loop_running());
  EXPECT_TRUE(app_->window("main").has_value());
  // The window still existing is not enough: a cancelled request must not even have hidden it for
  // a moment, which just the call log can show.
  for (const std::string& call : platform.calls()) {
    EXPECT_NE(call, "window.hide main");
    EXPECT_NE(call, "window.destroy main");
  }
}

// Events that were waiting when the close went ahead (a page that finished loading while the
// close question was open, say) are handled against the live window; only then does it go.
TEST_F(CloseTest, EventsQueuedBeforeTheCloseMeetTheLiveWindow) {
  std::vector<std::string> seen;
  Builder builder = closing_builder(false);
  builder.on_window_event([&](const Window&, const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::kCloseRequested) {
      // Queued from inside the close hook, so the page events are waiting when the close goes
      // ahead. The one load yields two page events, which is why the address is expected twice
      // below.
      platform.load_page("main", "https://play.example.com/game.php");
    }
    if (event.kind == WindowEvent::Kind::kDestroyed) seen.push_back("destroyed");
  });
  builder.on_page_load([&](const WebView& webview, const PageLoadEvent&) {
    // The address is asked of the live web view and not taken from the event. Had the window gone
    // first, the recorded text would be an error in place of the address.
    Result<std::string> url = webview.url();
    seen.push_back(url ? *url : "error: " + url.error().message);
  });
  start(std::move(builder));
  platform.request_close("main");

  EXPECT_EQ(seen, (std::vector<std::string>{"https://play.example.com/game.php",
                                            "https://play.example.com/game.php", "destroyed"}));
  // One copy of the log, so that the iterators compared below belong to the same vector.
  const std::vector<std::string> calls = platform.calls();
  const auto hidden = std::find(calls.begin(), calls.end(), "window.hide main");
  const auto destroyed = std::find(calls.begin(), calls.end(), "window.destroy main");
  ASSERT_NE(destroyed, calls.end());
  // This also proves that the window was hidden at all: without a hide call, hidden would be the
  // end iterator, which is not less than destroyed.
  EXPECT_LT(hidden, destroyed);
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "webview.url main"), 2);
}

TEST_F(CloseTest, ASecondCloseBeforeTheWindowHasGoneDestroysItOnce) {
  Builder builder = closing_builder(false);
  bool asked_again = false;
  builder.on_window_event([&](const Window&, const WindowEvent& event) {
    // Without the flag the hook would answer its own second request with a third, and so on
    // without end.
    if (event.kind != WindowEvent::Kind::kCloseRequested || asked_again) return;
    asked_again = true;
    platform.request_close("main");
  });
  start(std::move(builder));
  platform.request_close("main");

  // Both requests reach the hooks, as the first has not yet taken the window away, but they lead
  // to a single destruction.
  EXPECT_EQ(kinds, (std::vector<WindowEvent::Kind>{WindowEvent::Kind::kCloseRequested,
                                                   WindowEvent::Kind::kCloseRequested,
                                                   WindowEvent::Kind::kDestroyed}));
  const std::vector<std::string> calls = platform.calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "window.destroy main"), 1);
  EXPECT_EQ(platform.exit_code(), 0);
}

TEST_F(CloseTest, UncancelledRequestClosesTheLastWindowAndEndsTheLoopWithZero) {
  start(closing_builder(false));
  platform.request_close("main");

  EXPECT_FALSE(platform.window("main")->exists);
  EXPECT_EQ(kinds, (std::vector<WindowEvent::Kind>{WindowEvent::Kind::kCloseRequested,
                                                   WindowEvent::Kind::kDestroyed}));
  EXPECT_FALSE(app_->window("main").has_value());
  EXPECT_FALSE(platform.loop_running());
  EXPECT_EQ(platform.exit_code(), 0);
}

TEST_F(CloseTest, ClosingOneOfTwoWindowsKeepsTheLoop) {
  start(closing_builder(false), testing::test_context({"main", "other"}));
  platform.request_close("other");

  EXPECT_FALSE(platform.window("other")->exists);
  EXPECT_TRUE(platform.loop_running());
  // An empty exit code means that the loop has not ended, as opposed to having ended with 0.
  EXPECT_EQ(platform.exit_code(), std::nullopt);
}

TEST_F(CloseTest, ExitEndsTheLoopAfterTheHandlerWithItsCode) {
  std::vector<std::string> handled;
  Builder builder;
  builder.on_page_load([&](const WebView& webview, const PageLoadEvent& event) {
    handled.push_back(event.url);
    if (event.url == "https://quit/") {
      // exit does not cut the handler short: the lines after it still run, while the page loaded
      // after it is never reported. The loop ends once the handler has returned.
      webview.app().exit(3);
      handled.push_back("after exit");
      platform.load_page("main", "https://late/");
    }
  });
  start(std::move(builder));

  // page_load delivers the single event described here, unlike load_page, which stands for a whole
  // load.
  platform.page_load("main", "https://quit/", PageLoadStage::kFinished);
  // Comes after the loop has ended, so it must not reach the handler either.
  platform.load_page("main", "https://later/");

  EXPECT_EQ(handled, (std::vector<std::string>{"https://quit/", "after exit"}));
  EXPECT_EQ(platform.exit_code(), 3);
  EXPECT_FALSE(platform.loop_running());
}

class WindowStateTest : public TestApp {
 protected:
  void SetUp() override {
    Builder builder;
    app = start(std::move(builder));
    window.emplace(*app->window("main"));
  }
  // Looks the window up again on each call, so a check made after an operation sees its effect.
  // The platform keeps the entry of a closed window too, with exists turned false.
  const headless::WindowState& state() { return *platform.window("main"); }

  std::optional<App> app;
  std::optional<Window> window;
};

TEST_F(WindowStateTest, CreatedHiddenAtTheConfiguredSizePlusFrame) {
  EXPECT_FALSE(state().visible);
  // The content is 600 by 430, as WindowScaleTest bears out, so the default frame adds 16 to the
  // width and 39 to the height.
  EXPECT_EQ(*window->outer_size(), (PhysicalSize{616, 469}));
  EXPECT_EQ(window->current_monitor()->size, (PhysicalSize{1920, 1080}));
  EXPECT_EQ(*window->title(), "Velkaris");
  EXPECT_FALSE(*window->is_maximizable());
  EXPECT_FALSE(state().resizable);
  EXPECT_EQ(*window->webview().url(), "https://play.example.com/login.php");
}

TEST(WindowScaleTest, SizeIsScaledByTheMonitor) {
  headless::Platform platform;
  // Monitor and frame are set before the app is built, because the window takes its size from them
  // when it is created.
  platform.set_monitor(
      {.name = "wide", .position = {-1280, 0}, .size = {2560, 1440}, .scale_factor = 1.5});
  platform.set_frame({8, 31});
  Result<App> app = Builder().build(testing::test_context(), platform.backend());
  ASSERT_TRUE(app.ok());
  platform.start();
  // Without the 8 by 31 frame this is 900 by 645, which is 600 by 430 times 1.5. The frame is in
  // physical pixels already and is not scaled.
  EXPECT_EQ(platform.window("main")->outer_size, (PhysicalSize{908, 676}));
  EXPECT_EQ(*app->window("main")->current_monitor()->name, "wide");
}

TEST_F(WindowStateTest, HideAndShowKeepTheMinimisedState) {
  ASSERT_TRUE(window->show().ok());
  platform.minimize("main");
  EXPECT_TRUE(*window->is_visible());  // minimised is still visible

  ASSERT_TRUE(window->hide().ok());
  EXPECT_FALSE(*window->is_visible());
  ASSERT_TRUE(window->show().ok());
  EXPECT_TRUE(state().visible);
  // Hidden and minimised are kept apart: showing the window again does not restore it from the
  // taskbar.
  EXPECT_TRUE(state().minimized);
}

TEST_F(WindowStateTest, ForegroundOnlyForAVisibleUnminimisedWindow) {
  // Asking for the foreground succeeds even where it has no effect, so the state has to be checked
  // and not just the result.
  ASSERT_TRUE(window->set_foreground().ok());
  EXPECT_FALSE(state().foreground);  // hidden

  ASSERT_TRUE(window->show().ok());
  ASSERT_TRUE(window->set_foreground().ok());
  EXPECT_TRUE(state().foreground);

  platform.minimize("main");
  ASSERT_TRUE(window->set_foreground().ok());
  EXPECT_FALSE(state().foreground);

  ASSERT_TRUE(window->hide().ok());
  EXPECT_FALSE(state().foreground);
}

TEST_F(WindowStateTest, FullScreenFillsTheMonitorAndGivesTheSizeBack) {
  // A position away from the origin, so that leaving full screen has something to give back; at 0,
  // 0 a lost position would go unnoticed.
  ASSERT_TRUE(window->set_position({652, 306}).ok());
  ASSERT_TRUE(window->set_fullscreen(true).ok());
  EXPECT_TRUE(*window->is_fullscreen());
  EXPECT_EQ(state().position, (PhysicalPosition{0, 0}));
  EXPECT_EQ(state().outer_size, (PhysicalSize{1920, 1080}));

  ASSERT_TRUE(window->set_fullscreen(false).ok());
  EXPECT_FALSE(state().fullscreen);
  EXPECT_EQ(state().position, (PhysicalPosition{652, 306}));
  EXPECT_EQ(state().outer_size, (PhysicalSize{616, 469}));
}

TEST_F(WindowStateTest, SettersChangeWhatTheDesktopShows) {
  // The window is created with maximising switched off, so this comes before maximize.
  ASSERT_TRUE(window->set_maximizable(true).ok());
  ASSERT_TRUE(window->maximize().ok());
  ASSERT_TRUE(window->set_resizable(true).ok());
  ASSERT_TRUE(window->set_title("S12 - Velkaris").ok());
  ASSERT_TRUE(window->webview().eval("1+1").ok());

  EXPECT_TRUE(state().maximizable);
  EXPECT_TRUE(state().maximized);
  EXPECT_TRUE(state().resizable);
  EXPECT_EQ(state().title, "S12 - Velkaris");
  EXPECT_EQ(state().evaluated_scripts, std::vector<std::string>{"1+1"});
  const std::vector<std::string> calls = platform.calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "window.set_maximizable main true"), calls.end());
}

// What the desktop reports when an operation moves, resizes or (un)focuses the window.
TEST(WindowEventsTest, OperationsReportTheMovesResizesAndFocusChangesTheyCause) {
  using Kind = WindowEvent::Kind;
  std::vector<Kind> reported;
  struct Case {
    const char* what;
    std::function<Result<void>(const Window&)> operation;
    std::vector<Kind> expected;
  };
  // The cases run in this order on one window, and each starts from the state the one before left
  // behind. Full screen, for instance, reports a move because the first case put the window at
  // 652, 306, and hiding reports a focus change because an earlier case brought it to the front.
  // Reordering or removing a case can change what later ones should expect.
  const std::vector<Case> cases = {
      {"move",
       [](const Window& w) {
         return w.set_position({652, 306});
       },
       {Kind::kMoved}},
      {"move to where it is",
       [](const Window& w) {
         // The same position again: nothing changes, so nothing is reported.
         return w.set_position({652, 306});
       },
       {}},
      {"show", [](const Window& w) { return w.show(); }, {}},
      {"to the front", [](const Window& w) { return w.set_foreground(); }, {Kind::kFocused}},
      {"full screen",
       [](const Window& w) { return w.set_fullscreen(true); },
       {Kind::kMoved, Kind::kResized}},
      {"back from full screen",
       [](const Window& w) { return w.set_fullscreen(false); },
       {Kind::kMoved, Kind::kResized}},
      {"maximise",
       [](const Window& w) -> Result<void> {
         // Allowing maximising reports nothing itself; the move and the resize come from maximize.
         VELKARIS_TRY(w.set_maximizable(true));
         return w.maximize();
       },
       {Kind::kMoved, Kind::kResized}},
      {"title", [](const Window& w) { return w.set_title("S12 - Velkaris"); }, {}},
      {"hide", [](const Window& w) { return w.hide(); }, {Kind::kFocused}},
  };
  headless::Platform events_platform;
  Builder builder;
  builder.on_window_event(
      [&](const Window&, const WindowEvent& event) { reported.push_back(event.kind); });
  Result<App> events_app =
      std::move(builder).build(testing::test_context(), events_platform.backend());
  ASSERT_TRUE(events_app.ok());
  events_platform.start();
  const Window main = *events_app->window("main");
  for (const Case& c : cases) {
    reported.clear();
    // Stops at the first failed operation, since the cases after it would start from the wrong
    // state.
    ASSERT_TRUE(c.operation(main).ok()) << c.what;
    EXPECT_EQ(reported, c.expected) << c.what;
  }
}

TEST_F(WindowStateTest, OperationsOnAClosedWindowFail) {
  platform.request_close("main");
  // The handle outlives its window. Using it then gives an error that names the window's label.
  Result<void> shown = window->show();
  ASSERT_FALSE(shown.ok());
  EXPECT_NE(shown.error().message.find("main"), std::string::npos);
}

}  // namespace
}  // namespace velkaris::shell
