// The profile folder is made ready before the engine gets it; one that cannot keep anything
// ends the start with the player told why.
#include "shell/support/profile_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "shell/common/fatal.h"
#include "test_app.h"

namespace velkaris::shell {
namespace {

namespace fs = std::filesystem;
using ::testing::ExitedWithCode;

class ProfileFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("velkaris-profile-test-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(ProfileFolderTest, MissingFoldersAreMadeOwnerOnlyAndLeftEmpty) {
  const fs::path folder = root_ / "share" / "vlks.example.com";
  ASSERT_TRUE(prepare_profile_folder_on_disk(folder.string()).ok());
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder)) << "the write check leaves nothing behind";
#ifndef _WIN32
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
#endif
  // A folder kept from an earlier run keeps the files in it.
  std::ofstream(folder / "cookies.sqlite") << "kept";
  ASSERT_TRUE(prepare_profile_folder_on_disk(folder.string()).ok());
  EXPECT_TRUE(fs::exists(folder / "cookies.sqlite"));
}

TEST_F(ProfileFolderTest, AFileWhereAFolderShouldBeIsAnErrorWithItsReason) {
  std::ofstream(root_ / "share") << "not a folder";
  for (const fs::path& folder : {root_ / "share", root_ / "share" / "vlks.example.com"}) {
    Result<void> ready = prepare_profile_folder_on_disk(folder.string());
    ASSERT_FALSE(ready.ok()) << folder;
#ifndef _WIN32
    // Windows words it its own way ("The system cannot find the path specified").
    EXPECT_NE(ready.error().message.find("ot a directory"), std::string::npos)
        << ready.error().message;
#endif
  }
}

TEST(ProfileFolderDeathTest, AnUnusableFolderIsToldInADialogAndEndsTheStart) {
  auto start = [] {
    headless::Platform platform;
    platform.fail("app.prepare_profile_folder", "cannot create it: Permission denied");
    platform.on_dialog([](const MessageDialog& dialog) {
      // One line, which the fatal message completes: death-test patterns match within a line.
      const bool names_it = dialog.text.find("无法使用游戏数据文件夹") != std::string::npos &&
                            dialog.text.find("vlks.play.example.com") != std::string::npos;
      std::fprintf(stderr, "dialog %s%s; ", dialog.ok_label.value_or("").c_str(),
                   names_it ? " names the folder" : "");
    });
    Result<App> app = Builder().build(testing::test_context(), platform.backend());
    if (app.ok()) platform.start();
    // Not reached: no window may be made on a folder that keeps nothing.
    std::fprintf(stderr, "the start went on\n");
    std::exit(0);
  };
  EXPECT_EXIT(start(), ExitedWithCode(kFatalExitCode),
              "dialog 退出 names the folder; velkaris: Failed to setup app: the profile folder "
              ".+vlks\\.play\\.example\\.com cannot be used: cannot create it: Permission denied");
}

TEST(ProfileFolderStartTest, TheFolderIsReadyBeforeTheWindowIsMade) {
  headless::Platform platform;
  Result<App> app = Builder().build(testing::test_context(), platform.backend());
  ASSERT_TRUE(app.ok());
  platform.start();
  const std::vector<std::string> calls = platform.calls();
  const auto prepared =
      std::find(calls.begin(), calls.end(),
                "app.prepare_profile_folder " +
                    (fs::path("/home/player/.local/share") / "vlks.play.example.com").string());
  const auto created = std::find(calls.begin(), calls.end(), "window.create main");
  ASSERT_NE(prepared, calls.end());
  EXPECT_LT(prepared, created);
}

TEST(ProfileFolderDeathTest, TheDialogSaysWhatTheConfigurationGives) {
  auto start = [] {
    Context context = testing::test_context();
    context.config.product_name = "游戏";
    context.config.texts.unusable_profile = "{reason} @ {folder}";
    context.config.texts.quit_button = "离开";
    headless::Platform platform;
    platform.fail("app.prepare_profile_folder", "disk full");
    platform.on_dialog([](const MessageDialog& dialog) {
      std::fprintf(stderr, "[%s|%s|%s] ", dialog.title.c_str(), dialog.text.c_str(),
                   dialog.ok_label.value_or("").c_str());
    });
    Result<App> app = Builder().build(std::move(context), platform.backend());
    if (app.ok()) platform.start();
    std::exit(0);
  };
  // Only what GoogleTest's simple regular expressions on Windows know too: no bracket lists.
  EXPECT_EXIT(start(), ExitedWithCode(kFatalExitCode),
              "^\\[游戏\\|disk full @ .+vlks\\.play\\.example\\.com\\|离开\\] velkaris: ");
}

}  // namespace
}  // namespace velkaris::shell
