// The one event queue: hooks and handlers run one at a time, in arrival order, never nested.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/api/tray.h"
#include "test_app.h"

namespace velkaris::shell {
namespace {

using testing::TestApp;

// The tests append to one log from the app's hooks and from the platform's own callbacks, so
// comparing a single vector shows how the two interleave, not just that each ran.
class DispatchTest : public TestApp {
 protected:
  // The hooks capture this, so the fixture has to outlive the app built from them. Registering a
  // page load hook again on the returned builder replaces the one set here, which is why tests
  // that do so expect no "page ..." lines.
  Builder logging_builder() {
    Builder builder;
    builder.service(Service::kDialog);
    builder.on_page_load([this](const WebView&, const PageLoadEvent& event) {
      log.push_back("page " + event.url +
                    (event.stage == PageLoadStage::kStarted ? " started" : " finished"));
    });
    builder.on_window_event([this](const Window& window, const WindowEvent& event) {
      if (event.kind == WindowEvent::Kind::kResized) log.push_back("resized " + window.label());
      if (event.kind == WindowEvent::Kind::kCloseRequested) {
        log.push_back("close asked");
        // This call blocks inside the hook until the dialog is answered, so whatever the dialog
        // callback raises meanwhile must not show up in the log before "answered".
        Result<bool> answer = window.app().message_dialog(testing::dialog("Close?"));
        log.push_back(answer.ok() ? "answered" : "dialog failed");
        event.close_request->cancel();
      }
    });
    return builder;
  }

  std::vector<std::string> log;
};

TEST_F(DispatchTest, EventsRaisedDuringAHookRunAfterItInOrder) {
  Builder builder = logging_builder();
  bool first = true;
  builder.on_page_load([&](const WebView&, const PageLoadEvent& event) {
    log.push_back("begin " + event.url);
    // Only the first call raises more events. Without the flag the load of b would raise another
    // load of b, and the queue would never run dry.
    if (first) {
      first = false;
      platform.window_event("main", WindowEvent::Kind::kResized);
      platform.page_load("main", "https://b/", PageLoadStage::kStarted);
    }
    log.push_back("end " + event.url);
  });
  start(std::move(builder));

  platform.page_load("main", "https://a/", PageLoadStage::kStarted);

  EXPECT_EQ(log, (std::vector<std::string>{"begin https://a/", "end https://a/", "resized main",
                                           "begin https://b/", "end https://b/"}));
}

TEST_F(DispatchTest, EventsRaisedWhileADialogIsOpenWaitForTheAnswer) {
  platform.on_dialog([&](const MessageDialog&) {
    log.push_back("dialog open");
    // load_page raises both the started and the finished stage, hence two log lines, while
    // page_load raises just the stage it is given.
    platform.load_page("main", "https://a/");
  });
  start(logging_builder());

  platform.request_close("main");

  EXPECT_EQ(log, (std::vector<std::string>{"close asked", "dialog open", "answered",
                                           "page https://a/ started", "page https://a/ finished"}));
  ASSERT_EQ(platform.dialogs().size(), 1u);
  EXPECT_TRUE(platform.dialogs()[0].from_event_loop);
}

TEST_F(DispatchTest, EventsRaisedDuringASleepWaitForTheSleeper) {
  Builder builder = logging_builder();
  builder.on_page_load([&](const WebView& webview, const PageLoadEvent& event) {
    log.push_back("load " + event.url);
    if (event.url == "https://game/") webview.app().sleep(std::chrono::seconds(1));
    log.push_back("loaded " + event.url);
  });
  platform.on_sleep([&](std::chrono::milliseconds) {
    log.push_back("sleeping");
    platform.window_event("main", WindowEvent::Kind::kResized);
  });
  start(std::move(builder));

  platform.page_load("main", "https://game/", PageLoadStage::kFinished);

  EXPECT_EQ(log, (std::vector<std::string>{"load https://game/", "sleeping", "loaded https://game/",
                                           "resized main"}));
  // seconds(1) converts to the element type, so the recorded value has to be 1000 ms, and exactly
  // one sleep is allowed.
  EXPECT_EQ(platform.sleeps(), std::vector<std::chrono::milliseconds>{std::chrono::seconds(1)});
}

TEST_F(DispatchTest, EventsRaisedBeforeTheLoopRunsFollowTheSetupHook) {
  Builder builder = logging_builder();
  builder.setup([&](const App&) -> Result<void> {
    log.push_back("setup");
    return success();
  });
  // build() is used here instead of start() to leave a gap before the loop runs, in which events
  // can be raised.
  build(std::move(builder));
  platform.load_page("main", "https://a/");
  // Nothing may be delivered before the loop starts, not even to hooks that are already
  // registered.
  EXPECT_TRUE(log.empty());

  platform.start();

  EXPECT_EQ(log, (std::vector<std::string>{"setup", "page https://a/ started",
                                           "page https://a/ finished"}));
}

TEST_F(DispatchTest, SetupRunsOnceAfterTheWindowsExist) {
  int setups = 0;
  Builder builder;
  builder.setup([&](const App& app) -> Result<void> {
    ++setups;
    EXPECT_TRUE(app.window("main").has_value());
    EXPECT_TRUE(app.window("other").has_value());
    const headless::WindowState* main = platform.window("main");
    // At setup the window exists but is still hidden. The null test comes first so that a missing
    // window fails the expectation instead of crashing the test.
    EXPECT_TRUE(main != nullptr && !main->visible);
    return success();
  });
  start(std::move(builder), testing::test_context({"main", "other"}));

  // A page load after the start shows that later events do not run the setup hook again.
  platform.load_page("main", "https://a/");
  EXPECT_EQ(setups, 1);
  EXPECT_EQ(platform.window("main")->url, "https://a/");
}

TEST_F(DispatchTest, ProfileFolderIsTheLocalDataFolderJoinedWithTheIdentifier) {
  // The folder has to be set before start(), because the window gets its profile folder when it is
  // made.
  platform.set_local_data_dir("/data/local");
  start(Builder());
  // Windows joins with its own separator; otherwise to the letter.
  EXPECT_EQ(std::filesystem::path(platform.window("main")->profile_dir.value_or(""))
                .make_preferred()
                .string(),
            std::filesystem::path("/data/local/vlks.play.example.com").make_preferred().string());
}

TEST_F(DispatchTest, NoLocalDataFolderMeansNoProfileFolder) {
  platform.set_local_data_dir(std::nullopt);
  start(Builder());
  EXPECT_EQ(platform.window("main")->profile_dir, std::nullopt);
}

TEST_F(DispatchTest, EventsOfUnknownWindowsReachNoHook) {
  start(logging_builder());
  platform.load_page("nowhere", "https://a/");
  platform.window_event("nowhere", WindowEvent::Kind::kResized);
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace velkaris::shell
