// The operations pages may call, through the bridge on the headless platform.

#include <filesystem>
#include <string>
#include <vector>

#include "bridge_test_app.h"
#include "shell/common/message.h"
#include "shell/support/brotli.h"

namespace velkaris::shell::testing {
namespace {

using nlohmann::json;

// Calls the bridge's commands as a page would and checks both the reply and what the headless
// platform recorded, such as dialogs, launched programs or window state. The fixture adds nothing
// to its base, so each of its tests starts the bridge itself. Whatever a test changes in the
// builder or context has to be in place before that, while the player's answers are queued before
// the call that uses them. The last test needs no bridge and checks the Brotli decoder directly.
class BridgeOperationsTest : public BridgeTest {};

TEST_F(BridgeOperationsTest, AppInformation) {
  start_bridge();
  EXPECT_EQ(*call("app|name"), "Velkaris");
  EXPECT_EQ(*call("app|version"), "1.2.5");
  EXPECT_TRUE(call("app|platform_version")->is_string());
}

TEST_F(BridgeOperationsTest, WindowReadsDescribeTheCallingWindow) {
  // Set before the bridge starts, so that the window is created on a monitor with scale 1.5.
  platform.set_monitor(Monitor{"primary", {0, 0}, {1920, 1080}, 1.5});
  platform.set_cursor({300, 200});
  start_bridge();
  EXPECT_EQ(*call("window|title"), "Velkaris");
  // The content is 600x430 logical pixels, which at scale 1.5 gives 900x645. The frame adds 16 and
  // 39 physical pixels and is not scaled: 900 + 16 = 916 and 645 + 39 = 684.
  EXPECT_EQ(*call("window|outer_size"), (json{{"width", 916}, {"height", 684}}));
  EXPECT_EQ(*call("window|inner_size"), (json{{"width", 900}, {"height", 645}}));
  EXPECT_EQ(*call("window|outer_position"), (json{{"x", 0}, {"y", 0}}));
  // The frame takes 8 pixels on the left and 31 at the top; the other 8 of each total lie on the
  // right and at the bottom.
  EXPECT_EQ(*call("window|inner_position"), (json{{"x", 8}, {"y", 31}}));
  EXPECT_EQ(*call("window|scale_factor"), 1.5);
  EXPECT_EQ(*call("window|theme"), "light");
  EXPECT_EQ(*call("window|cursor_position"), (json{{"x", 300}, {"y", 200}}));
  const json monitor = {{"name", "primary"},
                        {"position", {{"x", 0}, {"y", 0}}},
                        {"size", {{"width", 1920}, {"height", 1080}}},
                        {"scaleFactor", 1.5}};
  EXPECT_EQ(*call("window|current_monitor"), monitor);
  EXPECT_EQ(*call("window|primary_monitor"), monitor);
  EXPECT_EQ(*call("window|available_monitors"), json::array({monitor}));
  EXPECT_EQ(*call("window|monitor_from_point", {{"x", 10}, {"y", 10}}), monitor);
  // x = -5 lies left of the only monitor. That is a successful reply of null, not an error.
  EXPECT_TRUE(call("window|monitor_from_point", {{"x", -5}, {"y", 10}})->is_null());
  // The state of a window nobody has touched. That is_maximizable is false matters to the toggle
  // test below, which has to switch it on first.
  const std::vector<std::pair<const char*, bool>> flags = {
      {"window|is_closable", true},     {"window|is_decorated", true},
      {"window|is_focused", false},     {"window|is_fullscreen", false},
      {"window|is_maximizable", false}, {"window|is_maximized", false},
      {"window|is_minimizable", true},  {"window|is_minimized", false},
      {"window|is_resizable", false},   {"window|is_visible", false}};
  for (const auto& [name, value] : flags) EXPECT_EQ(*call(name), value) << name;
}

TEST_F(BridgeOperationsTest, SetTitleAndToggleMaximize) {
  start_bridge();
  ASSERT_TRUE(call("window|set_title", {{"title", "服务器 12"}}).ok());
  // Read from the platform, not through the bridge, to show that the title reached the window
  // itself.
  EXPECT_EQ(platform.window("main")->title, "服务器 12");
  // Not while the maximise button is off, as for the player.
  EXPECT_FALSE(call("window|toggle_maximize").ok());
  EXPECT_FALSE(platform.window("main")->maximized);
  // Switched on from the application's side; the same command that was refused a moment ago then
  // works.
  ASSERT_TRUE(app_->window("main")->set_maximizable(true).ok());
  ASSERT_TRUE(call("window|toggle_maximize").ok());
  EXPECT_TRUE(platform.window("main")->maximized);
  // The second call restores the window, so the command depends on the current state.
  ASSERT_TRUE(call("window|toggle_maximize").ok());
  EXPECT_FALSE(platform.window("main")->maximized);
}

TEST_F(BridgeOperationsTest, WebViewPositionSizeAndDevtools) {
  start_bridge();
  // Counted from the window's content area, not from the screen or the frame: the frame's 8 and 31
  // pixels do not appear here.
  EXPECT_EQ(*call("webview|position"), (json{{"x", 0}, {"y", 0}}));
  // Logical pixels without the frame; the window around it measures 616x469.
  EXPECT_EQ(*call("webview|size"), (json{{"width", 600}, {"height", 430}}));
  ASSERT_TRUE(call("webview|toggle_devtools").ok());
  EXPECT_TRUE(platform.window("main")->devtools_open);
}

TEST_F(BridgeOperationsTest, AReleaseBuildHasNoDeveloperTools) {
  Context context = bridge_context();
  // The flag is changed before start() takes the context over. The test above leaves it as
  // bridge_context() sets it, and there the same command succeeds.
  context.config.windows[0].devtools = false;
  start(page_services(), std::move(context));
  // start() is used here to pass the altered context, so the page that makes the call is loaded by
  // hand.
  platform.load_page("main", kSitePage);
  const Result<json> toggled = call("webview|toggle_devtools");
  ASSERT_FALSE(toggled.ok());
  EXPECT_EQ(toggled.error().message, "webview \"main\" has no developer tools in this build");
  EXPECT_FALSE(platform.window("main")->devtools_open);
}

TEST_F(BridgeOperationsTest, MessageDialogsAnswerWithThePlayersChoice) {
  start_bridge();
  // One answer is used per dialog, in this order, so the list must match the four calls below.
  platform.answer_dialogs({headless::DialogAnswer::kAccept, headless::DialogAnswer::kDecline,
                           headless::DialogAnswer::kDismiss, headless::DialogAnswer::kAccept});
  EXPECT_EQ(*call("dialog|confirm", {{"message", "Leave?"}}), true);
  EXPECT_EQ(*call("dialog|ask", {{"message", "Sure?"}, {"title", "Q"}, {"kind", "warning"}}),
            false);
  // Dismissing a dialog counts as declining it; the page cannot tell the two apart.
  EXPECT_EQ(*call("dialog|confirm", {{"message", "Dismissed?"}}), false);
  EXPECT_EQ(*call("dialog|message", {{"message", "Hello"}}), true);
  const auto dialogs = platform.dialogs();
  ASSERT_EQ(dialogs.size(), 4u);
  EXPECT_EQ(dialogs[0].dialog.text, "Leave?");
  // The default labels depend on the command: `confirm` offers OK and Cancel, `ask` offers Yes and
  // No.
  EXPECT_EQ(dialogs[0].dialog.ok_label, "OK");
  EXPECT_EQ(dialogs[0].dialog.cancel_label, "Cancel");
  EXPECT_EQ(dialogs[1].dialog.title, "Q");
  EXPECT_EQ(dialogs[1].dialog.icon, DialogIcon::kWarning);
  EXPECT_EQ(dialogs[1].dialog.ok_label, "Yes");
  EXPECT_EQ(dialogs[1].dialog.cancel_label, "No");
  // A dialog without a `title` still gets one.
  EXPECT_EQ(dialogs[3].dialog.title, "Velkaris");
  // `message` only informs, so it has a single button and no label for cancelling.
  EXPECT_FALSE(dialogs[3].dialog.cancel_label.has_value());
  // An unknown `kind` is refused rather than replaced by a default icon.
  EXPECT_FALSE(call("dialog|message", {{"message", "x"}, {"kind", "fatal"}}).ok());
}

TEST_F(BridgeOperationsTest, FileDialogsReturnTheChosenPathsOrNull) {
  start_bridge();
  // Open and save dialogs draw on the same queue. std::nullopt stands for a player who closes the
  // dialog without choosing.
  platform.answer_file_dialogs({std::vector<std::string>{"/home/player/a.png"},
                                std::vector<std::string>{"/a", "/b"}, std::nullopt,
                                std::vector<std::string>{"/home/player/save.txt"}});
  // The shape of the reply follows the request: a single choice comes back as a string, `multiple`
  // as a list, and a cancelled dialog as null rather than an error.
  EXPECT_EQ(*call("dialog|open", {{"filters", {{{"name", "Images"}, {"extensions", {"png"}}}}}}),
            "/home/player/a.png");
  EXPECT_EQ(*call("dialog|open", {{"multiple", true}}), json({"/a", "/b"}));
  EXPECT_TRUE(call("dialog|open", {{"directory", true}})->is_null());
  EXPECT_EQ(*call("dialog|save", {{"default_path", "save.txt"}}), "/home/player/save.txt");
  const auto dialogs = platform.file_dialogs();
  ASSERT_EQ(dialogs.size(), 4u);
  // Asserted before indexing, since reading filters[0] of an empty list would be undefined.
  ASSERT_EQ(dialogs[0].filters.size(), 1u);
  EXPECT_EQ(dialogs[0].filters[0].extensions, std::vector<std::string>{"png"});
  EXPECT_TRUE(dialogs[2].directory);
  EXPECT_EQ(dialogs[3].kind, FileDialog::Kind::kSave);
}

TEST_F(BridgeOperationsTest, DialogsNeedTheDialogService) {
  Builder builder;
  // With only the shell service registered, the dialog command must fail with a reason and put
  // nothing on the screen.
  builder.service(Service::kShell);
  start_bridge(std::move(builder));
  EXPECT_EQ(call("dialog|message", {{"message", "x"}}).error().message,
            "the dialog service is not registered");
  EXPECT_TRUE(platform.dialogs().empty());
}

TEST_F(BridgeOperationsTest, PageHotkeysReachTheHotkeyServicesHandler) {
  std::vector<std::string> pressed;
  start_bridge();
  // The application registers the handler together with its own key, f11. A hotkey registered by a
  // page has no handler of its own and arrives at this one.
  ASSERT_TRUE(app_->add_global_shortcuts({"f11"},
                                         [&](const App&, const Shortcut& s, ShortcutState state) {
                                           // The handler is told the state of the key; counting
                                           // only presses keeps a release from adding a second
                                           // entry.
                                           if (state == ShortcutState::kPressed)
                                             pressed.push_back(to_string(s));
                                         })
                  .ok());
  ASSERT_TRUE(call("global_shortcut|register", {{"shortcut", "Ctrl+Shift+K"}}).ok());
  // Spelling does not matter: the shortcut was registered as `Ctrl+Shift+K` and is found in lower
  // case, which is also how to_string() writes it below.
  EXPECT_EQ(*call("global_shortcut|is_registered", {{"shortcut", "ctrl+shift+k"}}), true);
  EXPECT_EQ(*call("global_shortcut|is_registered", {{"shortcut", "f11"}}), true);
  // f11 is held by the application already, so the page cannot register it again.
  EXPECT_FALSE(call("global_shortcut|register", {{"shortcut", "f11"}}).ok());
  EXPECT_FALSE(call("global_shortcut|register", {{"shortcut", "ctrl+nokey"}}).ok());
  platform.press_key("ctrl+shift+k");
  platform.press_key("f11");
  EXPECT_EQ(pressed, (std::vector<std::string>{"ctrl+shift+k", "f11"}));

  ASSERT_TRUE(call("global_shortcut|unregister", {{"shortcut", "ctrl+shift+k"}}).ok());
  EXPECT_EQ(*call("global_shortcut|is_registered", {{"shortcut", "ctrl+shift+k"}}), false);
  platform.press_key("ctrl+shift+k");
  // Still the two presses from before: the third one, after unregistering, reached nobody.
  EXPECT_EQ(pressed.size(), 2u);
  // Unregistering a shortcut that is no longer held is an error, not a silent success.
  EXPECT_FALSE(call("global_shortcut|unregister", {{"shortcut", "ctrl+shift+k"}}).ok());
}

// Turns `/` into the platform's separator, which changes the text on Windows and leaves it alone
// elsewhere. Applied to both sides of a comparison, it lets one table of expected paths serve each
// platform.
std::string with_native_separators(const std::string& path) {
  return std::filesystem::path(path).make_preferred().string();
}

#ifdef _WIN32
// On Windows a path is absolute only with a drive or share, so `/a` would not do here.
constexpr const char* kAbsolute = "C:/a";
// Each of these discards part of a base it is appended to. With std::filesystem, `/etc` keeps only
// the base's drive, and `D:etc`, though relative, replaces a base on another drive.
constexpr const char* kRooted[] = {"/etc", "C:/Windows", "D:etc", "//server/share/x"};
#else
constexpr const char* kAbsolute = "/a";
constexpr const char* kRooted[] = {"/etc", "//server/share/x"};
#endif

TEST_F(BridgeOperationsTest, PathsResolveAndComputeWithoutTouchingFiles) {
  start_bridge();
  struct Case {
    const char* name;
    json args;
    json expected;
  };
  // Results are normalised. Joining `a`, `b/`, `../c` and `d.txt` gives a/b/../c/d.txt, which
  // becomes a/c/d.txt; a trailing slash is dropped, and an empty path becomes `.`. `extname` gives
  // the last extension without its dot, so c.tar.gz yields gz. Directory names are accepted as
  // `AppData` and as `app_config`.
  const std::vector<Case> cases = {
      {"path|base_directory", {{"directory", "Home"}}, "/home/player"},
      {"path|base_directory",
       {{"directory", "AppData"}},
       "/home/player/.local/share/vlks.play.example.com"},
      {"path|base_directory",
       {{"directory", "app_config"}},
       "/home/player/.config/vlks.play.example.com"},
      {"path|base_directory",
       {{"directory", "AppLog"}},
       "/home/player/.local/share/vlks.play.example.com/logs"},
      {"path|base_directory", {{"directory", "temp"}}, "/tmp"},
      {"path|resolve_directory",
       {{"directory", "Cache"}, {"path", "a/../b/c.txt"}},
       "/home/player/.cache/b/c.txt"},
      {"path|join", {{"paths", {"a", "b/", "../c", "d.txt"}}}, "a/c/d.txt"},
      {"path|normalize", {{"path", "/a/./b//c/../d/"}}, "/a/b/d"},
      {"path|normalize", {{"path", ""}}, "."},
      {"path|dirname", {{"path", "/a/b/c.txt"}}, "/a/b"},
      {"path|basename", {{"path", "/a/b/c.txt"}}, "c.txt"},
      {"path|basename", {{"path", "/a/b/c.txt"}, {"ext", ".txt"}}, "c"},
      {"path|extname", {{"path", "/a/b/c.tar.gz"}}, "gz"},
      {"path|is_absolute", {{"path", kAbsolute}}, true},
      {"path|is_absolute", {{"path", "a/b"}}, false},
  };
  for (const Case& c : cases) {
    auto result = call(c.name, c.args);
    // Fatal, because the lines below read the value, which a failed call does not have.
    ASSERT_TRUE(result.ok()) << c.name << " " << c.args << ": " << result.error().message;
    if (c.expected.is_string()) {
      // Paths come back with the platform's separator; otherwise to the letter.
      ASSERT_TRUE(result->is_string()) << c.name << " " << c.args;
      EXPECT_EQ(with_native_separators(result->get<std::string>()),
                with_native_separators(c.expected.get<std::string>()))
          << c.name << " " << c.args;
    } else {
      // The boolean replies of is_absolute, which must match exactly.
      EXPECT_EQ(*result, c.expected) << c.name << " " << c.args;
    }
  }
  EXPECT_FALSE(call("path|base_directory", {{"directory", "Secrets"}}).ok());
  // A path that would replace the base's root is refused, absolute or not.
  for (const char* rooted : kRooted) {
    // `Home` is a valid directory, so the refusal is due to the path alone.
    EXPECT_FALSE(call("path|resolve_directory", {{"directory", "Home"}, {"path", rooted}}).ok())
        << rooted;
  }
  // A path without an extension is an error, not an empty string.
  EXPECT_FALSE(call("path|extname", {{"path", "/a/b"}}).ok());
  // One element that is not a string spoils the whole list; it is neither skipped nor converted.
  EXPECT_FALSE(call("path|join", {{"paths", {"a", 1}}}).ok());
}

TEST_F(BridgeOperationsTest, ShellOpensOnlyWebMailAndTelephoneAddresses) {
  start_bridge();
  // The allowed schemes are http, https, mailto and tel. The second address holds a space, to show
  // how it is passed on.
  for (const char* address : {"https://play.example.com/service/", "http://example.org/a b",
                              "mailto:help@example.com", "tel:+861234"}) {
    EXPECT_TRUE(call("shell|open", {{"path", address}}).ok()) << address;
  }
  // Refused are other schemes, plain file paths and `-h`, which has no scheme and which the
  // launched program could read as an option.
  for (const char* address :
       {"file:///etc/passwd", "/usr/bin/xterm", "javascript:alert(1)", "ftp://example.org/", "-h",
        "smb://share/x", "velkaris://localhost/"}) {
    EXPECT_FALSE(call("shell|open", {{"path", address}}).ok()) << address;
  }
  // The address alone would be allowed; naming the program to open it with is what gets this call
  // refused.
  EXPECT_FALSE(
      call("shell|open", {{"path", "https://example.org/"}, {"with", "/usr/bin/xterm"}}).ok());
  const auto launched = platform.launched();
  // Only the four allowed addresses led to a launch; the refused calls started nothing.
  ASSERT_EQ(launched.size(), 4u);
  EXPECT_EQ(launched[0].program, "xdg-open");
  EXPECT_EQ(launched[0].argument, "https://play.example.com/service/");
  // The space is percent-encoded before the address is handed over.
  EXPECT_EQ(launched[1].argument, "http://example.org/a%20b");
}

TEST_F(BridgeOperationsTest, PositionerMovesTheWindowToNamedPlaces) {
  start_bridge();
  // The window is 616x469 on a 1920x1080 monitor.
  const std::vector<std::pair<const char*, PhysicalPosition>> cases = {
      {"TopLeft", {0, 0}},           {"TopRight", {1304, 0}},  {"BottomLeft", {0, 611}},
      {"BottomRight", {1304, 611}},  {"Center", {652, 305}},   {"TopCenter", {652, 0}},
      {"bottom_center", {652, 611}}, {"LeftCenter", {0, 305}}, {"RightCenter", {1304, 305}}};
  for (const auto& [name, position] : cases) {
    ASSERT_TRUE(call("positioner|move_window", {{"position", name}}).ok()) << name;
    EXPECT_EQ(platform.window("main")->position, position) << name;
  }
  EXPECT_FALSE(call("positioner|move_window", {{"position", "Nowhere"}}).ok());
}

TEST_F(BridgeOperationsTest, NotificationsAreShownListedAndCancelled) {
  start_bridge();
  EXPECT_EQ(*call("notification|is_permission_granted"), true);
  EXPECT_EQ(*call("notification|request_permission"), "granted");
  EXPECT_EQ(*call("notification|permission_state"), "granted");
  auto first = call("notification|notify", {{"title", "Raid"}, {"body", "starts now"}});
  ASSERT_TRUE(first.ok()) << first.error().message;
  auto batch =
      call("notification|batch", {{"notifications", {{{"title", "A"}}, {{"title", "B"}}}}});
  ASSERT_TRUE(batch.ok()) << batch.error().message;
  EXPECT_EQ(batch->size(), 2u);
  // One from `notify` and two from `batch`.
  EXPECT_EQ(call("notification|get_active")->size(), 3u);
  EXPECT_EQ(*call("notification|get_pending"), json::array());
  // Takes a list of ids, as `notify` returned them.
  ASSERT_TRUE(call("notification|cancel", {{"notifications", {*first}}}).ok());
  EXPECT_EQ(call("notification|get_active")->size(), 2u);
  const auto shown = platform.notifications();
  // The platform's record keeps notifications that were closed, so it still holds three while
  // get_active reports two. The cancelled one is marked as closed.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].notification.title, "Raid");
  EXPECT_EQ(shown[0].notification.body, "starts now");
  EXPECT_TRUE(shown[0].closed);

  ASSERT_TRUE(call("notification|create_channel", {{"id", "raid"}, {"name", "Raids"}}).ok());
  EXPECT_EQ(call("notification|list_channels")->size(), 1u);
  ASSERT_TRUE(call("notification|delete_channel", {{"id", "raid"}}).ok());
  EXPECT_TRUE(call("notification|list_channels")->empty());
  // A type may have an empty list of actions.
  EXPECT_TRUE(call("notification|register_action_types",
                   {{"types", {{{"id", "reply"}, {"actions", json::array()}}}}})
                  .ok());
  EXPECT_TRUE(call("notification|register_listener", {{"event", "actionPerformed"}})->is_number());
  // The title is required; a body alone is refused.
  EXPECT_FALSE(call("notification|notify", {{"body", "no title"}}).ok());
}

// A notification service that is slow to answer holds only the calls waiting on it.
TEST_F(BridgeOperationsTest, NotificationsWaitForTheServiceWithoutHoldingOtherCalls) {
  start_bridge();
  platform.hold_notifications();
  // post_message() gives back nothing here because the reply is still outstanding; it is collected
  // from frame_replies() later.
  EXPECT_FALSE(platform.post_message(
      "main", kSitePage, R"({"id":1,"cmd":"notification|notify","args":{"title":"A"}})"));
  EXPECT_FALSE(platform.post_message(
      "main", kSitePage,
      R"({"id":2,"cmd":"notification|batch","args":{"notifications":[{"title":"B"},{"title":"C"}]}})"));
  // Meanwhile the page goes on; a notification not shown yet is not active.
  EXPECT_EQ(*call("window|title"), "Velkaris");
  EXPECT_EQ(*call("notification|get_active"), json::array());

  // Affects one showing only. The notifications already held are not touched by it: A, B and C
  // succeed, and D, posted next, takes the failure.
  platform.fail_once("notification.show", "the notification service failed: Timeout was reached");
  EXPECT_FALSE(platform.post_message(
      "main", kSitePage, R"({"id":3,"cmd":"notification|notify","args":{"title":"D"}})"));
  platform.release_notifications();

  // Keyed by request id, so the checks do not depend on the order in which the replies arrived.
  std::map<std::uint64_t, json> replies;
  for (const json& reply : platform.frame_replies("main", kSitePage)) {
    replies[reply["id"].get<std::uint64_t>()] = reply;
  }
  EXPECT_EQ(replies[1]["value"], 1);
  // The batch gets a single reply once both of its notifications are shown, with ids in the order
  // they were listed.
  EXPECT_EQ(replies[2]["value"], json::array({2, 3}));
  EXPECT_EQ(replies[3]["ok"], false);
  EXPECT_EQ(replies[3]["error"], "the notification service failed: Timeout was reached");
  // A, B and C; the failed D is not counted.
  EXPECT_EQ(call("notification|get_active")->size(), 3u);
}

TEST_F(BridgeOperationsTest, ImagesAndMenusAreHeldByHandleUntilClosed) {
  start_bridge();
  // Four bytes per pixel, so a 2x2 image needs 2 * 2 * 4 = 16 bytes.
  const std::string pixels(2 * 2 * 4, '\x7f');
  auto image =
      call("image|new", {{"rgba", bridge::base64_encode(pixels)}, {"width", 2}, {"height", 2}});
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_EQ(*call("image|size", {{"rid", *image}}), (json{{"width", 2}, {"height", 2}}));
  EXPECT_EQ(*call("image|rgba", {{"rid", *image}}), bridge::base64_encode(pixels));
  // `AAAA` decodes to three bytes, which does not match the 16 that the given size calls for.
  EXPECT_FALSE(call("image|new", {{"rgba", "AAAA"}, {"width", 2}, {"height", 2}}).ok());

  auto item =
      call("menu|new", {{"kind", "Check"}, {"options", {{"id", "mute"}, {"text", "Mute"}}}});
  ASSERT_TRUE(item.ok()) << item.error().message;
  // Creating a menu or an item replies with an object that holds the handle as `rid`, whereas
  // `image|new` replies with the bare handle.
  const json item_rid = (*item)["rid"];
  auto menu = call("menu|new", {{"kind", "Menu"}, {"options", {{"items", {item_rid}}}}});
  ASSERT_TRUE(menu.ok()) << menu.error().message;
  const json menu_rid = (*menu)["rid"];
  // Looking the item up by its own id yields the handle it was created with, not a second handle
  // for the same item.
  EXPECT_EQ((*call("menu|get", {{"rid", menu_rid}, {"id", "mute"}}))["rid"], item_rid);
  ASSERT_TRUE(call("menu|set_checked", {{"rid", item_rid}, {"checked", true}}).ok());
  EXPECT_EQ(*call("menu|is_checked", {{"rid", item_rid}}), true);
  ASSERT_TRUE(call("menu|set_text", {{"rid", item_rid}, {"text", "静音"}}).ok());
  EXPECT_EQ(*call("menu|text", {{"rid", item_rid}}), "静音");
  // The icon is given as the handle of an image created before.
  ASSERT_TRUE(call("menu|set_icon", {{"rid", item_rid}, {"icon", *image}}).ok());
  EXPECT_EQ(call("menu|items", {{"rid", menu_rid}})->size(), 1u);
  // A menu cannot contain itself.
  EXPECT_FALSE(call("menu|append", {{"rid", menu_rid}, {"items", {menu_rid}}}).ok());
  // Removing an item hands back its handle, so the page can go on using it.
  EXPECT_EQ((*call("menu|remove_at", {{"rid", menu_rid}, {"position", 0}}))["rid"], item_rid);
  EXPECT_TRUE(call("menu|items", {{"rid", menu_rid}})->empty());
  EXPECT_TRUE(call("menu|set_as_help_menu", {{"rid", menu_rid}}).ok());

  ASSERT_TRUE(call("resources|close", {{"rid", *image}}).ok());
  // Once closed, the handle is unknown to each command, including a second close.
  EXPECT_FALSE(call("image|size", {{"rid", *image}}).ok());
  EXPECT_FALSE(call("resources|close", {{"rid", *image}}).ok());
}

TEST_F(BridgeOperationsTest, PagesGetTheBridgeAndTheScriptsOfRegisteredServicesOnly) {
  start_bridge();
  const auto& scripts = platform.window("main")->init_scripts;
  // Fatal, because the lines below index the list. The scripts are told apart by position, so
  // their order matters here.
  ASSERT_EQ(scripts.size(), 4u);  // the bridge, then notification, dialog and shell
  EXPECT_NE(scripts[0].find("\"__VELKARIS__\""), std::string::npos);
  // The bridge's script carries the names of the commands a page may call.
  EXPECT_NE(scripts[0].find("\"window|set_title\""), std::string::npos);
  EXPECT_NE(scripts[1].find("\"Notification\""), std::string::npos);
  EXPECT_NE(scripts[2].find("window.confirm"), std::string::npos);
  EXPECT_NE(scripts[3].find("\"_blank\""), std::string::npos);
}

TEST_F(BridgeOperationsTest, WithoutServicesPagesGetOnlyTheBridge) {
  start(Builder(), bridge_context());
  const auto& scripts = platform.window("main")->init_scripts;
  ASSERT_EQ(scripts.size(), 1u);
  // The opening quote and the bar make this match the name of any dialog command: without the
  // service its commands are missing from the bridge's script, while the window commands remain.
  EXPECT_EQ(scripts[0].find("\"dialog|"), std::string::npos);
  EXPECT_NE(scripts[0].find("\"window|title\""), std::string::npos);
}

TEST_F(BridgeOperationsTest, TheLocalOriginServesTheBuiltInFilesDecompressed) {
  Context context = bridge_context();
  // "hello" compressed with Brotli at quality 11.
  context.assets.push_back(
      Asset{"/index.html", "text/html", std::string("\x0f\x02\x80hello\x03", 9)});
  // Data that cannot be decompressed does not keep the application from starting; it shows only
  // when the file is requested.
  context.assets.push_back(Asset{"/broken.js", "text/javascript", "not brotli"});
  start(page_services(), std::move(context));
  // `/` stands for /index.html, and the query and fragment are ignored when looking a file up.
  for (const char* path : {"/index.html", "/", "/index.html?x=1#y"}) {
    const LocalResponse page = platform.fetch_local(path);
    EXPECT_EQ(page.status, 200) << path;
    EXPECT_EQ(page.content_type, "text/html");
    EXPECT_EQ(page.body, "hello");
  }
  EXPECT_EQ(platform.fetch_local("/missing.css").status, 404);
  // `..` is not folded away: the path is looked up as it stands and does not lead to /index.html.
  EXPECT_EQ(platform.fetch_local("/../index.html").status, 404);
  // The file exists but cannot be decoded, so the answer is 500 and not 404.
  EXPECT_EQ(platform.fetch_local("/broken.js").status, 500);
}

TEST(BrotliTest, RejectsCorruptTruncatedAndOversizedData) {
  // The length is given explicitly: three bytes, five letters and one byte make 9. The escape
  // before `hello` ends there because h is not a hexadecimal digit.
  const std::string hello("\x0f\x02\x80hello\x03", 9);
  EXPECT_EQ(*brotli_decompress(hello), "hello");
  // The first 5 of 9 bytes: data that ends early is an error, and no partial text is returned.
  EXPECT_FALSE(brotli_decompress(hello.substr(0, 5)).ok());
  EXPECT_FALSE(brotli_decompress("garbage!").ok());
  // The second argument limits the decompressed size. The result needs 5 bytes, so a limit of 3
  // makes the call fail instead of cutting the text short.
  EXPECT_FALSE(brotli_decompress(hello, 3).ok());
}

}  // namespace
}  // namespace velkaris::shell::testing
