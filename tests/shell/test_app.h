// A small application on a fresh headless platform, for the shell's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "shell/api/builder.h"
#include "shell/backend/headless/headless.h"

namespace velkaris::shell::testing {

inline WindowConfig window_config(std::string label) {
  return WindowConfig{.label = std::move(label),
                      .url = *url::Url::parse("https://play.example.com/login.php"),
                      .title = "Velkaris",
                      .width = 600,
                      .height = 430,
                      .visible = false,
                      .resizable = false,
                      .maximizable = false,
                      .minimizable = true,
                      .closable = true,
                      .decorations = true,
                      .focus = true,
                      .theme = Theme::kSystem,
                      .drag_drop_handled_by_host = true,
                      .zoom_hotkeys = false,
                      .incognito = false,
                      .devtools = true};
}

inline MessageDialog dialog(std::string title, std::optional<std::string> ok_label = std::nullopt,
                            std::optional<std::string> cancel_label = std::nullopt) {
  MessageDialog dialog;
  dialog.title = std::move(title);
  dialog.ok_label = std::move(ok_label);
  dialog.cancel_label = std::move(cancel_label);
  return dialog;
}

// The words of the shell's own pages and dialogs: the tests' own, but for those a test quotes
// as a player reads them ("退出", "重新加载"). Each placeholder its text takes, once.
inline Texts test_texts() {
  Texts texts;
  texts.quit_button = "退出";
  texts.unusable_profile = "无法使用游戏数据文件夹 {folder}: {reason}";
  texts.crash_page_message = "the page keeps crashing";
  texts.crash_page_reload_button = "重新加载";
  texts.load_failure = {.no_connection = {"offline", "no network"},
                        .no_answer = {"no answer", "the site is down"},
                        .not_secure = {"not secure", "a bad certificate"},
                        .failed = {"failed", "the page did not load"},
                        .retrying = "trying again",
                        .reload_button = "重新加载"};
  texts.notification_default_action = "open";
  RuntimeFailureTexts& runtime = texts.runtime_failure;
  runtime.not_installed = {"no runtime", "install one"};
  runtime.too_old = {"old runtime", "needs {version}"};
  runtime.profile_unwritable = {"unwritable", "cannot write {folder}"};
  runtime.profile_in_use = {"in use", "someone uses {folder}"};
  runtime.no_answer = {"no answer", "no start within {seconds} s"};
  runtime.other = {"engine failed", "error {error}"};
  runtime.unknown_folder = "(unknown)";
  runtime.reason = " because {reason}";
  runtime.download_button = "download";
  return texts;
}

inline Context test_context(std::vector<std::string> labels = {"main"}) {
  Context context;
  context.config.product_name = "Velkaris";
  context.config.program_name = "velkaris";
  context.config.package_description = "Velkaris";
  context.config.identifier = "vlks.play.example.com";
  context.config.texts = test_texts();
  for (std::string& label : labels) context.config.windows.push_back(window_config(label));
  return context;
}

// Builds `builder` on the fixture's platform; start() then makes the loop ready.
class TestApp : public ::testing::Test {
 protected:
  App build(Builder builder, Context context = test_context()) {
    Result<App> app = std::move(builder).build(std::move(context), platform.backend());
    EXPECT_TRUE(app.ok()) << app.error().message;
    app_.emplace(*app);
    return *app;
  }
  App start(Builder builder, Context context = test_context()) {
    App app = build(std::move(builder), std::move(context));
    platform.start();
    return app;
  }

  headless::Platform platform;
  std::optional<App> app_;
};

}  // namespace velkaris::shell::testing
