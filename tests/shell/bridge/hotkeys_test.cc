// Hotkeys that pages register through the bridge, on the headless platform: the page hears its
// presses and releases, the application's handler still sees them, and nobody else does.

#include <string>
#include <vector>

#include "bridge_test_app.h"

namespace velkaris::shell::testing {
namespace {

using nlohmann::json;

constexpr std::string_view kFramePage = "https://play.example.com/vlks/frame.html";

class BridgeHotkeysTest : public BridgeTest {
 protected:
  void SetUp() override {
    start_bridge();
    ASSERT_TRUE(app_->add_global_shortcuts({"f11"},
                                           [this](const App&, const Shortcut& s, ShortcutState) {
                                             handled.push_back(to_string(s));
                                           })
                    .ok());
  }
  Result<json> call_from(std::string_view page, std::string_view name, json args) {
    return platform.invoke("main", page, name, std::move(args));
  }
  void listen(std::string_view page) {
    ASSERT_TRUE(call_from(page, "event|listen", {{"event", "velkaris://shortcut"}}).ok());
  }
  Result<json> register_hotkey(std::string_view page, std::string_view shortcut) {
    return call_from(page, "global_shortcut|register", {{"shortcut", shortcut}});
  }
  // What the document at `page` heard of hotkeys: "ctrl+shift+k Pressed", …
  std::vector<std::string> heard(std::string_view page) {
    std::vector<std::string> found;
    for (const json& message : platform.frame_events("main", page)) {
      if (message["event"] != "velkaris://shortcut") continue;
      found.push_back(message["payload"]["shortcut"].get<std::string>() + " " +
                      message["payload"]["state"].get<std::string>());
    }
    return found;
  }

  std::vector<std::string> handled;  // by the application's hotkey handler
};

TEST_F(BridgeHotkeysTest, ThePageThatRegisteredAHotkeyHearsItsPressesAndReleases) {
  listen(kSitePage);
  listen(kFramePage);  // another document of the window, listening as well
  ASSERT_TRUE(register_hotkey(kSitePage, "Ctrl+Shift+K").ok());
  platform.press_key("ctrl+shift+k");
  platform.press_key("f11");  // the application's own: no page hears it

  EXPECT_EQ(heard(kSitePage),
            (std::vector<std::string>{"ctrl+shift+k Pressed", "ctrl+shift+k Released"}));
  EXPECT_TRUE(heard(kFramePage).empty());
  EXPECT_EQ(handled, (std::vector<std::string>{"ctrl+shift+k", "ctrl+shift+k", "f11", "f11"}));
}

TEST_F(BridgeHotkeysTest, UnregisteringEndsTheDeliveryAndThePageCannotTakeTheApplicationsOwn) {
  listen(kSitePage);
  ASSERT_TRUE(register_hotkey(kSitePage, "ctrl+shift+k").ok());
  EXPECT_EQ(call_from(kFramePage, "global_shortcut|unregister", {{"shortcut", "ctrl+shift+k"}})
                .error()
                .message,
            "hotkey ctrl+shift+k was not registered by this page");
  ASSERT_TRUE(
      call_from(kSitePage, "global_shortcut|unregister", {{"shortcut", "ctrl+shift+k"}}).ok());
  platform.press_key("ctrl+shift+k");
  EXPECT_TRUE(heard(kSitePage).empty());
  EXPECT_TRUE(handled.empty());

  EXPECT_EQ(
      call_from(kSitePage, "global_shortcut|unregister", {{"shortcut", "f11"}}).error().message,
      "hotkey f11 was not registered by this page");
  EXPECT_EQ(register_hotkey(kSitePage, "f11").error().message, "hotkey f11 is already registered");
  platform.press_key("f11");
  EXPECT_EQ(handled, (std::vector<std::string>{"f11", "f11"}));
  EXPECT_TRUE(heard(kSitePage).empty());
}

TEST_F(BridgeHotkeysTest, APageThatHasGoneHearsNothingAndTheNextPageMayTakeItsHotkey) {
  listen(kSitePage);
  ASSERT_TRUE(register_hotkey(kSitePage, "ctrl+shift+k").ok());
  platform.load_page("main", kSitePage);  // the same address, a new document
  platform.press_key("ctrl+shift+k");
  EXPECT_TRUE(heard(kSitePage).empty());
  // Still the application's: its handler sees it as before.
  EXPECT_EQ(handled.size(), 2u);

  listen(kSitePage);
  ASSERT_TRUE(register_hotkey(kSitePage, "ctrl+shift+k").ok());
  EXPECT_EQ(register_hotkey(kFramePage, "ctrl+shift+k").error().message,
            "hotkey ctrl+shift+k is already registered");
  platform.press_key("ctrl+shift+k");
  EXPECT_EQ(heard(kSitePage),
            (std::vector<std::string>{"ctrl+shift+k Pressed", "ctrl+shift+k Released"}));
  EXPECT_EQ(platform.registered_shortcuts().size(), 2u);  // f11 and ctrl+shift+k, once each
}

}  // namespace
}  // namespace velkaris::shell::testing
