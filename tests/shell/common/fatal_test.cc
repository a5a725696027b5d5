// Fatal endings: the message on standard error and the exit status.
#include "shell/common/fatal.h"

#include <gtest/gtest.h>

#include "test_app.h"

namespace velkaris::shell {
namespace {

using ::testing::ExitedWithCode;

TEST(FatalDeathTest, NamesModuleLineAndDetail) {
  auto end = [] {
    set_program_name("velkaris");
    fatal({"setup", 17, "the game window is missing"}, "main");
  };
  EXPECT_EXIT(end(), ExitedWithCode(kFatalExitCode),
              "velkaris: fatal error at setup line 17: the game window is missing: main");
}

void start_with(Builder builder, headless::Platform& platform) {
  Result<App> app = std::move(builder).build(testing::test_context(), platform.backend());
  if (app.ok()) platform.start();
}

TEST(FatalDeathTest, AFailingSetupHookStopsTheStart) {
  Builder builder;
  builder.setup([](const App&) -> Result<void> { return make_error("boom"); });
  headless::Platform platform;
  EXPECT_EXIT(start_with(std::move(builder), platform), ExitedWithCode(kFatalExitCode),
              "velkaris: Failed to setup app: error encountered during setup hook: boom");
}

TEST(FatalDeathTest, AWindowThatCannotBeCreatedStopsTheStart) {
  headless::Platform platform;
  platform.fail("window.create", "no web view runtime");
  EXPECT_EXIT(start_with(Builder(), platform), ExitedWithCode(kFatalExitCode),
              "velkaris: Failed to setup app: no web view runtime");
}

TEST(FatalDeathTest, TwoWindowsWithOneLabelStopTheStart) {
  headless::Platform platform;
  auto start_twice = [&] {
    Result<App> app = Builder().build(testing::test_context({"main", "main"}), platform.backend());
    if (app.ok()) platform.start();
  };
  EXPECT_EXIT(start_twice(), ExitedWithCode(kFatalExitCode),
              "velkaris: Failed to setup app: a window labelled \"main\" exists already");
}

TEST(FatalDeathTest, AWebViewWithoutItsWindowEndsTheProcess) {
  headless::Platform platform;
  std::optional<WebView> webview;
  Builder builder;
  builder.setup([&](const App& app) -> Result<void> {
    webview = app.window("main")->webview();
    return success();
  });
  start_with(std::move(builder), platform);
  platform.request_close("main");
  ASSERT_TRUE(webview.has_value());
  EXPECT_EXIT(webview->window(), ExitedWithCode(kFatalExitCode), "web view \"main\" has no window");
}

TEST(FatalDeathTest, LinesStartWithTheProgramNameTheConfigurationGives) {
  struct Case {
    const char* program_name;
    const char* line;  // the whole of standard error
  };
  for (const Case& c : {Case{"game", "^game: Failed to setup app: no web view runtime\n$"},
                        Case{"", "^Failed to setup app: no web view runtime\n$"}}) {
    auto start = [&] {
      Context context = testing::test_context();
      context.config.program_name = c.program_name;
      headless::Platform platform;
      platform.fail("window.create", "no web view runtime");
      Result<App> app = Builder().build(std::move(context), platform.backend());
      if (app.ok()) platform.start();
    };
    EXPECT_EXIT(start(), ExitedWithCode(kFatalExitCode), c.line) << c.program_name;
  }
}

TEST(FatalDeathTest, WithoutAProgramNameTheLineIsTheMessageAlone) {
  auto end = [] {
    set_program_name("");
    fatal({"lib", 24, "the built-in configuration does not parse"});
  };
  EXPECT_EXIT(end(), ExitedWithCode(kFatalExitCode),
              "^fatal error at lib line 24: the built-in configuration does not parse\n$");
}

// The whole run, as a program's main() does it. Each case runs in its own child process.
TEST(RunDeathTest, TheProcessEndsWithTheLoopsExitCode) {
  auto run = [] {
    headless::Platform platform;
    platform.window_event("main", WindowEvent::Kind::kResized);
    Builder builder;
    builder.on_window_event([](const Window& window, const WindowEvent&) { window.app().exit(4); });
    Result<void> failed = std::move(builder).run(testing::test_context(), platform.backend());
    std::fprintf(stderr, "run returned: %s\n", failed.error().message.c_str());
  };
  EXPECT_EXIT(run(), ExitedWithCode(4), "");
}

TEST(RunDeathTest, ClosingTheLastWindowEndsTheProcessWithZero) {
  auto run = [] {
    headless::Platform platform;
    platform.request_close("main");
    (void)Builder().run(testing::test_context(), platform.backend());
  };
  EXPECT_EXIT(run(), ExitedWithCode(0), "");
}

TEST(RunDeathTest, AFailedStartIsReturned) {
  auto run = [] {
    headless::Platform platform;
    platform.fail("app.init", "no display");
    Result<void> result = Builder().run(testing::test_context(), platform.backend());
    std::fprintf(stderr, "run returned: %s\n", result.error().message.c_str());
    std::exit(9);
  };
  EXPECT_EXIT(run(), ExitedWithCode(9), "run returned: no display");
}

}  // namespace
}  // namespace velkaris::shell
