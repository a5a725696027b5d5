// The words the configuration gives the shell for the game (client/shell_texts.h): every one
// supplied, byte for byte, with the placeholders the shell fills in; and what the player reads
// once the shell has filled them.

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "client/lib.h"
#include "shell/backend/win32/webview2_runtime_rules.h"
#include "shell/support/profile_folder.h"

namespace velkaris::client {
namespace {

using shell::win32::describe_runtime_failure;
using shell::win32::RuntimeFailure;
using shell::win32::RuntimeFailureKind;
using shell::win32::RuntimeFailureText;

const shell::Texts& texts() {
  static const shell::Texts kTexts = make_context().config.texts;
  return kTexts;
}
const shell::RuntimeFailureTexts& runtime_texts() { return texts().runtime_failure; }

TEST(ShellTextsTest, TheConfigurationSuppliesEveryTextTheShellShows) {
  const shell::AppConfig config = make_context().config;
  EXPECT_EQ(config.product_name, "Velkaris");
  EXPECT_EQ(config.program_name, "velkaris");

  const shell::Texts& t = config.texts;
  const shell::RuntimeFailureTexts& r = t.runtime_failure;
  struct Case {
    const char* name;
    const std::string& text;
    std::size_t bytes;  // a lost space or a full-width character in place of an ASCII one shows
    std::set<std::string> placeholders;
  };
  const Case cases[] = {
      {"quit_button", t.quit_button, 6, {}},
      {"unusable_profile", t.unusable_profile, 399, {"{folder}", "{reason}"}},
      {"crash_page_message", t.crash_page_message, 57, {}},
      {"crash_page_reload_button", t.crash_page_reload_button, 12, {}},
      {"load_failure no_connection title", t.load_failure.no_connection.title, 15, {}},
      {"load_failure no_connection text", t.load_failure.no_connection.text, 75, {}},
      {"load_failure no_answer title", t.load_failure.no_answer.title, 27, {}},
      {"load_failure no_answer text", t.load_failure.no_answer.text, 84, {}},
      {"load_failure not_secure title", t.load_failure.not_secure.title, 15, {}},
      {"load_failure not_secure text", t.load_failure.not_secure.text, 180, {}},
      {"load_failure failed title", t.load_failure.failed.title, 18, {}},
      {"load_failure failed text", t.load_failure.failed.text, 33, {}},
      {"load_failure retrying", t.load_failure.retrying, 81, {}},
      {"load_failure reload_button", t.load_failure.reload_button, 12, {}},
      {"notification_default_action", t.notification_default_action, 6, {}},
      {"runtime not_installed instruction", r.not_installed.instruction, 46, {}},
      {"runtime not_installed text", r.not_installed.text, 195, {}},
      {"runtime too_old instruction", r.too_old.instruction, 45, {}},
      {"runtime too_old text", r.too_old.text, 263, {"{version}"}},
      {"runtime profile_unwritable instruction", r.profile_unwritable.instruction, 33, {}},
      {"runtime profile_unwritable text", r.profile_unwritable.text, 219, {"{folder}"}},
      {"runtime profile_in_use instruction", r.profile_in_use.instruction, 48, {}},
      {"runtime profile_in_use text", r.profile_in_use.text, 240, {"{folder}"}},
      {"runtime no_answer instruction", r.no_answer.instruction, 24, {}},
      {"runtime no_answer text", r.no_answer.text, 290, {"{seconds}"}},
      {"runtime other instruction", r.other.instruction, 24, {}},
      {"runtime other text", r.other.text, 220, {"{error}"}},
      {"runtime unknown_folder", r.unknown_folder, 12, {}},
      {"runtime reason", r.reason, 19, {"{reason}"}},
      {"runtime download_button", r.download_button, 18, {}},
  };
  const std::regex placeholder(R"(\{[a-z_]+\})");
  for (const Case& c : cases) {
    EXPECT_EQ(c.text.size(), c.bytes) << c.name << ": " << c.text;
    std::set<std::string> found;
    for (auto it = std::sregex_iterator(c.text.begin(), c.text.end(), placeholder);
         it != std::sregex_iterator(); ++it) {
      found.insert(it->str());
    }
    EXPECT_EQ(found, c.placeholders) << c.name << ": " << c.text;
  }
}

TEST(ProfileFolderMessage, NamesTheFolderAndTheReasonInBothLanguages) {
  const std::string text = shell::unusable_profile_message(
      texts(), "/home/player/.local/share/vlks.example.com", "Permission denied");
  EXPECT_NE(text.find("无法使用游戏数据文件夹"), std::string::npos);
  EXPECT_NE(text.find("The game data folder cannot be used"), std::string::npos);
  EXPECT_NE(text.find("/home/player/.local/share/vlks.example.com"), std::string::npos);
  EXPECT_NE(text.find("原因：Permission denied"), std::string::npos);
}

TEST(EngineFailure, TextsNameWhatThePlayerCanActOn) {
  RuntimeFailure failure{RuntimeFailureKind::kNotInstalled, 0x80070002, "no runtime", {}};
  RuntimeFailureText words = describe_runtime_failure(failure, runtime_texts());
  EXPECT_EQ(words.instruction, "需要安装 Microsoft Edge WebView2 运行时");
  EXPECT_TRUE(words.offers_download);
  EXPECT_NE(words.text.find("原因：no runtime"), std::string::npos) << words.text;

  failure.kind = RuntimeFailureKind::kTooOld;
  words = describe_runtime_failure(failure, runtime_texts());
  EXPECT_TRUE(words.offers_download);
  EXPECT_NE(words.text.find("97.0.1072.54"), std::string::npos) << words.text;

  for (RuntimeFailureKind kind :
       {RuntimeFailureKind::kProfileUnwritable, RuntimeFailureKind::kProfileInUse}) {
    failure.kind = kind;
    failure.profile_folder = "C:\\Users\\玩家\\AppData\\Local\\vlks.play.velkaris.com";
    words = describe_runtime_failure(failure, runtime_texts());
    EXPECT_FALSE(words.offers_download);
    EXPECT_NE(words.text.find(failure.profile_folder), std::string::npos) << words.text;
  }
  EXPECT_NE(
      describe_runtime_failure({RuntimeFailureKind::kProfileInUse, 0, "", ""}, runtime_texts())
          .instruction,
      describe_runtime_failure({RuntimeFailureKind::kProfileUnwritable, 0, "", ""}, runtime_texts())
          .instruction);

  failure = {RuntimeFailureKind::kOther, 0x80004005, "", ""};
  words = describe_runtime_failure(failure, runtime_texts());
  EXPECT_FALSE(words.offers_download);
  EXPECT_NE(words.text.find("0x80004005"), std::string::npos) << words.text;
}

}  // namespace
}  // namespace velkaris::client
