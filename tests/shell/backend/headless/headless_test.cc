// The headless platform's own promises to tests: fault injection, the native web view, the
// call log and the loop of the real entry point.
#include <gtest/gtest.h>

#include "test_app.h"

namespace velkaris::shell {
namespace {

using testing::TestApp;

// Each test gets a freshly built app whose calls it then judges through the platform. The app is
// optional because it only comes into being in SetUp.
class HeadlessTest : public TestApp {
 protected:
  void SetUp() override { app = start(Builder()); }
  // Looked up anew on each call and dereferenced unchecked, so the app must have a window labelled
  // "main".
  Window main() { return *app->window("main"); }

  std::optional<App> app;
};

// A fault set with fail stays until clear_failures, which is why show fails twice, while fail_once
// is used up by the first hide. Without a message of its own the fault reads "injected failure".
TEST_F(HeadlessTest, FailAffectsEveryCallFailOnceOnlyTheNext) {
  platform.fail("window.show", "display gone");
  platform.fail_once("window.hide");
  EXPECT_EQ(main().show().error().message, "display gone");
  EXPECT_EQ(main().show().error().message, "display gone");
  EXPECT_EQ(main().hide().error().message, "injected failure");
  EXPECT_TRUE(main().hide().ok());

  platform.clear_failures();
  EXPECT_TRUE(main().show().ok());
  EXPECT_TRUE(platform.window("main")->visible);
}

// An injected fault has to strike before the state is touched: the title keeps its configured
// value.
TEST_F(HeadlessTest, AFailedOperationChangesNothing) {
  platform.fail_once("window.set_title");
  EXPECT_FALSE(main().set_title("other").ok());
  EXPECT_EQ(platform.window("main")->title, "Velkaris");
}

// The callback returns nothing, so its outcome travels out through inner. Both locals are captured
// by reference, and inner is read as soon as with_native returns, so the callback must have run by
// then.
Result<void> set_muted(const WebView& webview, bool muted) {
  Result<void> inner = success();
  Result<void> outer = webview.with_native([&](NativeWebView& native) {
    Result<NativeCoreView*> core = native.core_view();
    if (!core) {
      inner = core.error();
      return;
    }
    Result<NativeAudio*> audio = (*core)->audio();
    if (!audio) {
      inner = audio.error();
      return;
    }
    // A successful result can still hold a null pointer, which is a different case from the error
    // above.
    if (*audio == nullptr) {
      inner = make_error("no audio");
      return;
    }
    inner = (*audio)->set_muted(muted);
  });
  // If with_native itself failed, inner may still hold its initial success, so the outer error has
  // to win.
  return outer.ok() ? inner : outer;
}

TEST_F(HeadlessTest, TheNativeWebViewCarriesTheMutedState) {
  ASSERT_TRUE(set_muted(main().webview(), true).ok());
  EXPECT_TRUE(platform.window("main")->muted);
  ASSERT_TRUE(set_muted(main().webview(), false).ok());
  EXPECT_FALSE(platform.window("main")->muted);
}

// The steps are broken in the order set_muted takes them. Each fault is lifted before the next is
// set, or the earlier one would hide the later.
TEST_F(HeadlessTest, EachNativeStepFailsOnItsOwn) {
  const WebView webview = main().webview();
  platform.fail_once("webview.with_native", "no controller");
  EXPECT_EQ(set_muted(webview, true).error().message, "no controller");

  platform.fail_native_core_view(true);
  EXPECT_FALSE(set_muted(webview, true).ok());
  platform.fail_native_core_view(false);

  platform.native_audio_missing(true);
  EXPECT_EQ(set_muted(webview, true).error().message, "no audio");
  platform.native_audio_missing(false);

  platform.fail_native_audio(true);
  EXPECT_FALSE(set_muted(webview, true).ok());
  platform.fail_native_audio(false);

  platform.fail_set_muted(true);
  EXPECT_FALSE(set_muted(webview, true).ok());
  EXPECT_FALSE(platform.window("main")->muted);
}

TEST_F(HeadlessTest, TheCallLogKeepsTheOrder) {
  ASSERT_TRUE(main().set_position({652, 306}).ok());
  ASSERT_TRUE(main().show().ok());
  ASSERT_TRUE(app->start_program("explorer", "https://play.example.com/vlks/").ok());

  std::vector<std::string> calls = platform.calls();
  // Only the last three entries are compared, so calls logged while the app started do not matter.
  const std::vector<std::string> tail(calls.end() - 3, calls.end());
  EXPECT_EQ(tail,
            (std::vector<std::string>{"window.set_position main 652,306", "window.show main",
                                      "program.start explorer https://play.example.com/vlks/"}));
  ASSERT_EQ(platform.launched().size(), 1u);
  EXPECT_EQ(platform.launched()[0].program, "explorer");
}

TEST_F(HeadlessTest, TasksRunOnWorkerThreads) {
  std::thread::id worker;
  app->spawn_task([&] {
    worker = std::this_thread::get_id();
    app->write_stderr("from a task\n");
  });
  // The worker writes a local captured by reference, so the wait must come before worker is read.
  platform.wait_for_tasks();
  // A default id stands for no thread, so this proves that the task ran, and the next line that it
  // ran elsewhere.
  EXPECT_NE(worker, std::thread::id());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(platform.stderr_text(), "from a task\n");
}

TEST(HeadlessLoopTest, RunLoopHandsOverQueuedEventsAndReturnsTheExitCode) {
  headless::Platform platform;
  std::vector<std::string> pages;
  Builder builder;
  builder.on_page_load([&](const WebView& webview, const PageLoadEvent& event) {
    pages.push_back(event.url);
    if (event.url == "https://quit/") webview.app().exit(7);
  });
  std::unique_ptr<Backend> backend = platform.backend();
  // Taken before the backend is moved into build, since the local pointer is empty afterwards.
  BackendLoop& loop = backend->loop();
  Result<App> app = std::move(builder).build(testing::test_context(), std::move(backend));
  ASSERT_TRUE(app.ok());
  platform.page_load("main", "https://a/", PageLoadStage::kFinished);
  platform.page_load("main", "https://quit/", PageLoadStage::kFinished);
  // Queued behind the page that calls exit(7), so it must not be delivered: pages ends with two
  // entries.
  platform.page_load("main", "https://never/", PageLoadStage::kFinished);

  EXPECT_EQ(loop.run({}), 7);
  EXPECT_EQ(pages, (std::vector<std::string>{"https://a/", "https://quit/"}));
}

TEST(HeadlessLoopTest, RunLoopWithNothingLeftEndsWithZero) {
  headless::Platform platform;
  std::unique_ptr<Backend> backend = platform.backend();
  BackendLoop& loop = backend->loop();
  Result<App> app = Builder().build(testing::test_context(), std::move(backend));
  ASSERT_TRUE(app.ok());
  EXPECT_EQ(loop.run({}), 0);
  // The loop ended for lack of events, not because the window was closed.
  EXPECT_TRUE(platform.window("main")->exists);
}

// The fault is set before build, because initialisation happens inside it, and its message comes
// out unchanged.
TEST(HeadlessLoopTest, AFailedInitIsTheBuildError) {
  headless::Platform platform;
  platform.fail("app.init", "no display");
  Result<App> app = Builder().build(testing::test_context(), platform.backend());
  ASSERT_FALSE(app.ok());
  EXPECT_EQ(app.error().message, "no display");
}

}  // namespace
}  // namespace velkaris::shell
