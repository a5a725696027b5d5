// Menus that pages pop up and tray icons that pages make, through the bridge on the headless
// platform: what the player sees, what the page receives, and what stays the client's own.

#include <filesystem>
#include <string>
#include <vector>

#include "bridge_test_app.h"
#include "shell/api/tray.h"
#include "shell/common/message.h"

namespace velkaris::shell::testing {
namespace {

using nlohmann::json;

// Builds menus through the bridge as a page would and returns plain resource ids, so that a test
// can nest the results of one call in the next.
class BridgeMenusTraysTest : public BridgeTest {
 protected:
  // On failure this records the error and returns 0 so that the test can carry on. Resource ids
  // are positive, so 0 cannot be mistaken for something that was made.
  std::uint64_t rid_of(const Result<json>& made) {
    EXPECT_TRUE(made.ok()) << made.error().message;
    return made.ok() ? (*made)["rid"].get<std::uint64_t>() : 0;
  }
  std::uint64_t item(std::string kind, json options) {
    return rid_of(call("menu|new", {{"kind", std::move(kind)}, {"options", std::move(options)}}));
  }
  // Items are passed by id and so have to exist first, which means that nested menus are built
  // from the inside out. With kind "Submenu" the result can itself be listed as an item.
  std::uint64_t menu(std::vector<std::uint64_t> items, std::string kind = "Menu") {
    return item(std::move(kind), {{"items", items}, {"text", "menu"}});
  }
  // Listens in the game page for `event`; the page's events so far come from frame_events.
  void listen(std::string_view event) {
    // A fatal assertion needs a function returning void, and it leaves this helper alone: the test
    // itself goes on after a failure here.
    ASSERT_TRUE(call("event|listen", {{"event", event}}).ok());
  }
  // Picks out the payloads of one event in the order they arrived. Reading does not use the events
  // up, so a second call returns the earlier ones again along with any new ones.
  std::vector<json> page_events(std::string_view event) {
    std::vector<json> found;
    for (json& message : platform.frame_events("main", kSitePage)) {
      if (message["event"] == event) found.push_back(message["payload"]);
    }
    return found;
  }
  // Expects the call to fail. If it succeeds, the failure is recorded and the empty text returned
  // also fails the caller's search for a message.
  std::string error_of(std::string_view name, json args) {
    auto result = call(name, args);
    EXPECT_FALSE(result.ok()) << name << " " << args.dump();
    return result.ok() ? std::string() : result.error().message;
  }
};

// The client's own tray, built as the client builds it, with handlers that count.
struct ClientTray {
  // Tests compare both counters with 0 after page activity, to show that page events do not leak
  // into the client's handlers.
  int menu_events = 0;
  int icon_events = 0;
};

// The handlers keep a reference to `counts`, so the caller's object has to live for as long as
// they may still run.
Builder with_client_tray(ClientTray& counts) {
  Builder builder = page_services();
  builder.setup([&counts](const App& app) -> Result<void> {
    auto quit = VELKARIS_TRY(MenuItem::create(app, "quit", "退出", true, std::nullopt));
    auto menu = VELKARIS_TRY(Menu::with_items(app, {quit}));
    TrayIconBuilder tray("tray");
    // With the menu turned off for the left button, a left click on the client's icon is an icon
    // event and does not open the menu.
    tray.menu(menu).menu_on_left_click(false);
    tray.on_menu_event([&counts](const App&, const MenuEvent&) { ++counts.menu_events; });
    tray.on_tray_icon_event(
        [&counts](const TrayIcon&, const TrayIconEvent&) { ++counts.icon_events; });
    VELKARIS_TRY(tray.build(app));
    return success();
  });
  return builder;
}

// Takes one menu through three popups: a choice at the top level, a choice inside a submenu, and a
// dismissal.
TEST_F(BridgeMenusTraysTest, APoppedUpMenuShowsThePagesItemsAndTheChoiceReachesThePage) {
  ClientTray client;
  start_bridge(with_client_tray(client));
  // The page subscribes before the first popup, so the choices below have a listener to reach.
  listen("velkaris://menu");
  const std::uint64_t open = item("MenuItem", {{"id", "open"}, {"text", "打开"}});
  const std::uint64_t mute = item("Check", {{"id", "mute"}, {"text", "静音"}});
  const std::uint64_t off = item("MenuItem", {{"id", "off"}, {"text", "Off"}, {"enabled", false}});
  // A page item named like one of the client's own must never reach the client's handler.
  const std::uint64_t quit = item("MenuItem", {{"id", "quit"}, {"text", "Quit"}});
  const std::uint64_t more = menu({quit}, "Submenu");
  // The order given here is the order in which entries appear, and the indexes 0 to 3 used below
  // rely on it.
  const std::uint64_t root = menu({open, mute, off, more});

  ASSERT_TRUE(call("menu|popup", {{"rid", root}, {"position", {{"x", 40}, {"y", 25}}}}).ok());
  auto shown = platform.popup();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->window, "main");
  ASSERT_TRUE(shown->position);
  EXPECT_EQ(*shown->position, (PhysicalPosition{40, 25}));
  ASSERT_EQ(shown->menu.items.size(), 4u);
  EXPECT_EQ(shown->menu.items[0].text, "打开");
  EXPECT_EQ(shown->menu.items[1].kind, PageMenuEntry::Kind::kCheck);
  EXPECT_FALSE(shown->menu.items[2].enabled);
  ASSERT_EQ(shown->menu.items[3].kind, PageMenuEntry::Kind::kSubmenu);
  // The platform's entry carries the page's resource id as its handle, which is how a choice finds
  // its way back to the right item.
  EXPECT_EQ(shown->menu.items[3].items[0].handle, quit);

  // The refused choice leaves the popup open, so the next line can still choose from the same
  // menu.
  EXPECT_FALSE(platform.choose_popup_item(off));  // a disabled item cannot be chosen
  ASSERT_TRUE(platform.choose_popup_item(mute));
  EXPECT_FALSE(platform.popup());  // choosing closes the menu
  // Choosing a check item flips its state in the model before anything is reported. It started
  // unticked, so it is now ticked, and the event below carries the new value.
  EXPECT_EQ(*call("menu|is_checked", {{"rid", mute}}), true);

  ASSERT_TRUE(call("menu|popup", {{"rid", root}}).ok());  // at the pointer
  // Without a `position` argument the platform is given no position at all, and not a default
  // point such as 0,0.
  EXPECT_FALSE(platform.popup()->position);
  ASSERT_TRUE(platform.popup()->menu.items[1].checked);  // the tick shows the model
  ASSERT_TRUE(platform.choose_popup_item(quit));
  ASSERT_TRUE(call("menu|popup", {{"rid", root}}).ok());
  platform.dismiss_popup();  // reports nothing

  const std::vector<json> events = page_events("velkaris://menu");
  // Three popups but two choices: the dismissed one adds no event.
  ASSERT_EQ(events.size(), 2u);
  // `checked` is present for the check item and absent for the plain one, so a page can tell a
  // tick from an ordinary choice.
  EXPECT_EQ(events[0], (json{{"id", "mute"}, {"rid", mute}, {"checked", true}}));
  EXPECT_EQ(events[1], (json{{"id", "quit"}, {"rid", quit}}));
  // The page's item shares the id "quit" with the client's, so events routed by id alone would
  // have run the client's handler. The exit code is checked to see that the application was not
  // ended either.
  EXPECT_EQ(client.menu_events, 0);
  EXPECT_FALSE(platform.exit_code());
}

TEST_F(BridgeMenusTraysTest, BadPopupsGetAnErrorNamingTheOperation) {
  start_bridge();
  const std::uint64_t plain = item("MenuItem", {{"text", "a"}});
  const std::uint64_t empty = menu({});
  const std::uint64_t full = menu({plain});
  // Two submenus holding each other: shown, they would nest without end.
  const std::uint64_t first = menu({plain}, "Submenu");
  const std::uint64_t second = menu({first}, "Submenu");
  // A submenu cannot list one that does not exist yet, so the circle is closed afterwards: `first`
  // holds `second`, which holds `first`. The append itself is accepted, and it is the popup that
  // has to detect the endless nesting.
  ASSERT_TRUE(call("menu|append", {{"rid", first}, {"items", {second}}}).ok());
  const std::uint64_t looping = menu({first});
  // One submenu listed 40 times inside one listed 40 times: 1,600 entries from 82 items.
  const std::uint64_t wide = menu(std::vector<std::uint64_t>(40, plain), "Submenu");
  // 40 x 40 = 1,600 leaf entries come from few resources, so the limit has to count what would be
  // shown and not the items that were made.
  const std::uint64_t huge = menu(std::vector<std::uint64_t>(40, wide));

  struct Case {
    json args;
    std::string message;
  };
  // Failures to read the arguments come in several wordings, while the rest begin with the
  // operation. `{1, 2}` becomes a JSON array, which is not accepted as a position, and 1 << 30 is
  // a valid integer that is still refused as a coordinate.
  const std::vector<Case> cases = {
      {json::object(), "missing required key rid"},
      {{{"rid", "1"}}, "invalid type: string \"1\", expected"},
      {{{"rid", 99999}}, "menu|popup: no menu with resource id 99999"},
      {{{"rid", plain}}, "menu|popup: no menu with resource id"},
      {{{"rid", empty}}, "menu|popup: the menu has no items to show"},
      {{{"rid", full}, {"position", {1, 2}}}, "invalid args `position` for command `menu|popup`"},
      {{{"rid", full}, {"position", {{"x", 1}}}}, "missing required key y"},
      {{{"rid", full}, {"position", {{"x", 1.5}, {"y", 0}}}}, "invalid args `x`"},
      {{{"rid", full}, {"position", {{"x", 1 << 30}, {"y", 0}}}}, "beyond any screen"},
      {{{"rid", looping}}, "menu|popup: the menu nests deeper than 8 levels"},
      {{{"rid", huge}}, "menu|popup: the menu has more than 1000 entries"},
  };
  for (const Case& c : cases) {
    const std::string message = error_of("menu|popup", c.args);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.args.dump() << ": " << message;
  }
  // No refused call got as far as the platform, not even in part.
  EXPECT_TRUE(platform.popups().empty());

  // A menu of 100,000 items is refused as it is made, long before it could be shown.
  const std::string too_many = error_of(
      "menu|append", {{"rid", full}, {"items", std::vector<std::uint64_t>(100000, plain)}});
  EXPECT_NE(too_many.find("a menu holds at most 1000 items"), std::string::npos) << too_many;
  // The append is all or nothing: the menu keeps its single item and does not fill up to the
  // limit.
  EXPECT_EQ(call("menu|items", {{"rid", full}})->size(), 1u);

  // The injected error applies to the next popup alone, so the same call succeeds right after it.
  // A failed popup therefore leaves the menu usable.
  platform.fail_once("window.popup_menu", "no pointer to pop up at");
  EXPECT_EQ(error_of("menu|popup", {{"rid", full}}), "menu|popup: no pointer to pop up at");
  EXPECT_TRUE(call("menu|popup", {{"rid", full}}).ok());
}

// The two menu bar commands exist but are answered with a reason, so a page can tell an
// unsupported feature from a mistake of its own.
TEST_F(BridgeMenusTraysTest, MenuBarsAreRefusedWithTheReason) {
  start_bridge();
  const std::uint64_t root = menu({item("MenuItem", {{"text", "a"}})});
  for (const char* name : {"menu|set_as_app_menu", "menu|set_as_window_menu"}) {
    EXPECT_EQ(error_of(name, {{"rid", root}}),
              std::string(name) +
                  ": a menu bar in the game window is not supported on this "
                  "platform");
    // The id is looked up before support is considered, so an unknown menu is reported as unknown.
    EXPECT_EQ(error_of(name, {{"rid", 424242}}),
              std::string(name) + ": no menu with resource id 424242");
  }
}

// Listening to a host event is allowed but raising it is not. Otherwise one script in a page could
// feed false menu choices to another that trusts the event.
TEST_F(BridgeMenusTraysTest, PagesCannotRaiseTheHostsOwnEvents) {
  start_bridge();
  listen("velkaris://menu");
  for (const char* name : {"event|emit", "event|emit_to"}) {
    // Both commands get the same arguments, `target` included, so the name of the event is what
    // decides the outcome.
    const std::string message =
        error_of(name, {{"event", "velkaris://menu"}, {"target", "main"}, {"payload", 1}});
    EXPECT_NE(message.find("raised by the host only"), std::string::npos) << message;
  }
  // The page was subscribed, so an event slipping through despite the error would show up here.
  EXPECT_TRUE(page_events("velkaris://menu").empty());
}

// The client's tray and a page's tray exist side by side, and the events of one must not reach the
// handlers of the other.
TEST_F(BridgeMenusTraysTest, APageTrayIsItsOwnIconAndItsEventsReachThePage) {
  ClientTray client;
  start_bridge(with_client_tray(client));
  listen("velkaris://tray");
  listen("velkaris://menu");
  // The text decodes to 16 zero bytes, the 2 x 2 x 4 that the declared size calls for. `image|new`
  // answers with the bare id, unlike `image|from_bytes`, which answers with an object.
  const std::uint64_t image =
      *call("image|new", {{"rgba", "AAAAAAAAAAAAAAAAAAAAAA=="}, {"width", 2}, {"height", 2}});
  const std::uint64_t show = item("MenuItem", {{"id", "show"}, {"text", "显示"}});
  const std::uint64_t root = menu({show});
  auto made = call("tray|new", {{"options",
                                 {{"id", "events"},
                                  {"icon", image},
                                  {"menu", root},
                                  {"tooltip", "活动"},
                                  {"show_menu_on_left_click", false}}}});
  ASSERT_TRUE(made.ok()) << made.error().message;
  const std::uint64_t tray = (*made)["rid"];
  EXPECT_EQ((*made)["id"], "events");
  // Looking the tray up by its name gives the same resource id that `tray|new` returned.
  EXPECT_EQ(*call("tray|get_by_id", {{"id", "events"}}), tray);

  auto trays = platform.page_trays();
  ASSERT_EQ(trays.size(), 1u);
  EXPECT_EQ(trays[0].handle, tray);
  EXPECT_EQ(trays[0].spec.tooltip, "活动");
  EXPECT_EQ(trays[0].spec.icon->width, 2u);
  EXPECT_FALSE(trays[0].spec.menu_on_left_click);
  ASSERT_TRUE(trays[0].spec.menu);
  EXPECT_EQ(trays[0].spec.menu->items[0].text, "显示");
  EXPECT_EQ(platform.tray()->id, "tray");  // the client's icon is untouched

  // The right button opens the menu although `show_menu_on_left_click` is false, since that option
  // concerns the left button.
  platform.click_page_tray(tray, MouseButton::kRight, MouseButtonState::kDown);
  EXPECT_TRUE(platform.page_trays()[0].menu_open);
  ASSERT_TRUE(platform.choose_page_tray_item(tray, show));
  platform.click_page_tray(tray, MouseButton::kLeft, MouseButtonState::kUp);

  const std::vector<json> clicks = page_events("velkaris://tray");
  // One event for each of the two clicks. The item chosen between them is reported as a menu event
  // and does not count here.
  ASSERT_EQ(clicks.size(), 2u);
  EXPECT_EQ(clicks[0]["id"], "events");
  EXPECT_EQ(clicks[0]["rid"], tray);
  EXPECT_EQ(clicks[0]["type"], "Click");
  EXPECT_EQ(clicks[0]["button"], "Right");
  EXPECT_EQ(clicks[0]["button_state"], "Down");
  EXPECT_EQ(clicks[1]["button"], "Left");
  EXPECT_TRUE(clicks[1]["rect"]["size"].is_object());
  // A choice from a tray's menu carries the tray's id as an extra `tray` key, which a choice from
  // a popped up menu does not have.
  EXPECT_EQ(page_events("velkaris://menu"),
            (std::vector<json>{{{"id", "show"}, {"rid", show}, {"tray", "events"}}}));
  EXPECT_EQ(client.menu_events, 0);
  EXPECT_EQ(client.icon_events, 0);

  // The client's own icon still reports to the client, and only to it.
  platform.press_tray(MouseButton::kLeft);
  platform.choose_menu_item("quit");
  // The client's handlers have run by now, while the page's count in the last check is still the
  // two clicks of its own icon.
  EXPECT_EQ(client.icon_events, 2);
  EXPECT_EQ(client.menu_events, 1);
  EXPECT_EQ(page_events("velkaris://tray").size(), 2u);
}

// Changes one property at a time through the setters and then reads the result from the platform,
// so a setter that stores a value without updating the icon would be caught.
TEST_F(BridgeMenusTraysTest, TraySettersChangeWhatTheIconShows) {
  start_bridge();
  const std::uint64_t tray = rid_of(call("tray|new"));
  const std::uint64_t image =
      *call("image|new", {{"rgba", "AAAAAA=="}, {"width", 1}, {"height", 1}});
  const std::uint64_t root = menu({item("Check", {{"text", "c"}, {"checked", true}})});
  struct Case {
    const char* name;
    json args;
  };
  // The template and temporary folder calls are checked for being accepted; the other rows have a
  // matching check on the spec below.
  const std::vector<Case> cases = {
      {"tray|set_icon", {{"icon", image}}},
      {"tray|set_icon_as_template", {{"as_template", true}}},
      {"tray|set_menu", {{"menu", root}}},
      {"tray|set_show_menu_on_left_click", {{"on_left", false}}},
      {"tray|set_temp_dir_path",
       {{"path", (std::filesystem::temp_directory_path() / "velkaris").string()}}},
      {"tray|set_title", {{"title", "标题"}}},
      {"tray|set_tooltip", {{"tooltip", "提示"}}},
      {"tray|set_visible", {{"visible", false}}},
  };
  // Taken by value because the tray's id is added to the arguments, which the constant table does
  // not allow.
  for (Case c : cases) {
    c.args["rid"] = tray;
    auto result = call(c.name, c.args);
    EXPECT_TRUE(result.ok()) << c.name << ": " << result.error().message;
  }
  // A copy of what the platform holds at this point, so the later changes do not alter it.
  const PageTraySpec spec = platform.page_trays()[0].spec;
  EXPECT_EQ(spec.icon->width, 1u);
  EXPECT_TRUE(spec.menu->items[0].checked);
  EXPECT_FALSE(spec.menu_on_left_click);
  EXPECT_EQ(spec.title, "标题");
  EXPECT_EQ(spec.tooltip, "提示");
  EXPECT_FALSE(spec.visible);

  // Nulls take the icon, menu, title and tooltip away again.
  for (const auto& [name, key] :
       std::vector<std::pair<const char*, const char*>>{{"tray|set_icon", "icon"},
                                                        {"tray|set_menu", "menu"},
                                                        {"tray|set_title", "title"},
                                                        {"tray|set_tooltip", "tooltip"}}) {
    // The key must be present with null to clear a value. This differs from leaving it out, which
    // other calls report as a missing required key.
    EXPECT_TRUE(call(name, {{"rid", tray}, {key, nullptr}}).ok()) << name;
  }
  const PageTraySpec cleared = platform.page_trays()[0].spec;
  EXPECT_FALSE(cleared.icon || cleared.menu || cleared.title || cleared.tooltip);

  // A change the desktop refuses leaves the icon as it was.
  platform.fail_once("tray.update_page_icon", "the tray host went away");
  EXPECT_EQ(error_of("tray|set_tooltip", {{"rid", tray}, {"tooltip", "x"}}),
            "tray|set_tooltip: the tray host went away");
  // The tooltip was cleared just before, so finding it still absent shows that the refused text
  // "x" was not kept.
  EXPECT_FALSE(platform.page_trays()[0].spec.tooltip);
}

TEST_F(BridgeMenusTraysTest, BadTrayCallsGetAnErrorNamingTheOperation) {
  start_bridge();
  const std::uint64_t tray = rid_of(call("tray|new", {{"options", {{"id", "mine"}}}}));
  // A valid image of 2048 x 1 pixels, 8192 bytes, which is fine to hold but wider than the 1024
  // pixels a tray icon may have.
  const std::uint64_t big =
      *call("image|new", {{"rgba", bridge::base64_encode(std::string(2048 * 4, '\0'))},
                          {"width", 2048},
                          {"height", 1}});
  // A live resource of the wrong kind. Passing its id where an image, menu or tray is expected
  // must fail just as an unknown id does, and must not be taken for one of those.
  const std::uint64_t item_rid = item("MenuItem", {{"text", "a"}});
  struct Case {
    const char* name;
    json args;
    std::string message;
  };
  // The id "tray" is reserved for the client, so pages can neither create nor remove an icon under
  // it. Ids are also unique among a page's own trays, which is why "mine" is refused the second
  // time.
  const std::vector<Case> cases = {
      {"tray|new", {{"options", {{"id", "tray"}}}}, "\"tray\" is the client's own"},
      {"tray|new", {{"options", {{"id", "mine"}}}}, "have a tray icon \"mine\" already"},
      {"tray|new", {{"options", {{"icon", item_rid}}}}, "tray|new: no image with resource id"},
      {"tray|new", {{"options", {{"menu", item_rid}}}}, "tray|new: no menu with resource id"},
      {"tray|new", {{"options", {{"tooltip", 5}}}}, "invalid type: integer `5`"},
      {"tray|new", {{"options", {{"temp_dir_path", "tmp"}}}}, "expected an absolute path"},
      {"tray|new", {{"options", "x"}}, "for command `tray|new`"},
      {"tray|remove_by_id", {{"id", "tray"}}, "(\"tray\" is the client's own)"},
      {"tray|remove_by_id", {{"id", "nobody"}}, "tray|remove_by_id: no tray icon \"nobody\""},
      {"tray|set_tooltip", {{"rid", item_rid}, {"tooltip", "x"}}, "no tray icon with resource id"},
      {"tray|set_tooltip", {{"rid", -3}, {"tooltip", "x"}}, "resource ids are positive"},
      {"tray|set_visible", {{"rid", tray}}, "missing required key visible"},
      {"tray|set_visible", {{"rid", tray}, {"visible", "yes"}}, "invalid type: string"},
      {"tray|set_menu", {{"rid", tray}, {"menu", 99999}}, "no menu with resource id 99999"},
      {"tray|set_icon", {{"rid", tray}, {"icon", big}}, "at most 1024x1024 pixels"},
  };
  for (const Case& c : cases) {
    const std::string message = error_of(c.name, c.args);
    EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
  }
  // Looking up the client's id gives null and not an error, so a page sees it as an id with no
  // tray of its own behind it.
  EXPECT_EQ(*call("tray|get_by_id", {{"id", "tray"}}), nullptr);
  EXPECT_EQ(platform.page_trays().size(), 1u);

  platform.fail_once("tray.add_page_icon", "no tray host");
  EXPECT_EQ(error_of("tray|new", json::object()), "tray|new: no tray host");
  // A tray the desktop could not show is not kept, so the count is still the single icon made at
  // the start.
  EXPECT_EQ(platform.page_trays().size(), 1u);
}

TEST_F(BridgeMenusTraysTest, AWindowsPagesHaveAtMostEightTrays) {
  start_bridge();
  int made = 0;
  std::string last_error;
  // Goes on long after the first refusal, to show that the limit keeps holding and that failed
  // attempts do not use up or free a place.
  for (int i = 0; i < 1000; ++i) {
    auto result = call("tray|new");
    if (result.ok()) {
      ++made;
    } else {
      last_error = result.error().message;
    }
  }
  EXPECT_EQ(made, 8);
  EXPECT_NE(last_error.find("tray|new: too many tray icons"), std::string::npos) << last_error;
  EXPECT_EQ(platform.page_trays().size(), 8u);

  // Closing one, or removing it by id, makes room again.
  const std::uint64_t first = platform.page_trays()[0].handle;
  ASSERT_TRUE(call("resources|close", {{"rid", first}}).ok());
  // A tray made without an id is named after its resource id, so its name can be worked out from
  // the handle. Entry 0 is a different tray from before, because the first was closed on the line
  // above.
  const std::string second_id = "velkaris-tray-" + std::to_string(platform.page_trays()[0].handle);
  ASSERT_TRUE(call("tray|remove_by_id", {{"id", second_id}}).ok());
  // Eight less one closed by its resource id and one removed by name leaves six, so both ways free
  // a place.
  EXPECT_EQ(platform.page_trays().size(), 6u);
  EXPECT_TRUE(call("tray|new").ok());
}

TEST_F(BridgeMenusTraysTest, AWindowsTraysAndHandlesAreItsOwnAndGoWithIt) {
  // Two windows whose pages may both use the bridge.
  bridge::PermissionSpec spec =
      bridge::permission_spec(client::kPermissionTable, std::string(kSite) + "/*");
  // The standard grants do not name the second window. Adding it to them makes sure that the
  // failures below come from ownership of the handles and not from a missing permission.
  for (auto& [operation, grants] : spec.allowed) {
    for (bridge::GrantSpec& grant : grants) grant.window_patterns.push_back("other");
  }
  Context context = bridge_context();
  context.config.windows.push_back(window_config("other"));
  // The edited spec takes effect only once compiled, so the changes above have to come before this
  // line, and the context has to be complete before it is moved into `start`.
  context.permissions =
      std::make_shared<const bridge::PermissionSet>(*bridge::PermissionSet::compile(spec));
  start(page_services(), std::move(context));
  platform.load_page("main", kSitePage);
  platform.load_page("other", kSitePage);
  // Same page address and same command path as `call`, but from the window "other", so the window
  // is the single difference.
  auto in_other = [&](std::string_view name, json args) {
    return platform.invoke("other", kSitePage, name, std::move(args));
  };

  const std::uint64_t tray = rid_of(call("tray|new", {{"options", {{"id", "shared"}}}}));
  const std::uint64_t root = menu({item("MenuItem", {{"text", "a"}})});
  // The other window's pages see none of them, and make their own under the same id.
  EXPECT_EQ(*in_other("tray|get_by_id", {{"id", "shared"}}), nullptr);
  for (const auto& [name, args] : std::vector<std::pair<const char*, json>>{
           {"tray|set_tooltip", {{"rid", tray}, {"tooltip", "x"}}},
           {"menu|popup", {{"rid", root}}},
           {"menu|items", {{"rid", root}}},
           {"resources|close", {{"rid", tray}}}}) {
    auto result = in_other(name, args);
    ASSERT_FALSE(result.ok()) << name;
    // The foreign handle is reported by number as if it did not exist. The menu and tray used here
    // are in fact alive in the window "main".
    EXPECT_NE(result.error().message.find("id " + std::to_string(args.value("rid", 0))),
              std::string::npos)
        << name << ": " << result.error().message;
  }
  EXPECT_TRUE(in_other("tray|new", {{"options", {{"id", "shared"}}}}).ok());
  EXPECT_EQ(platform.page_trays().size(), 2u);

  // The window goes: its pages' tray icon goes with it, the other window's stays.
  platform.request_close("main");
  // Closing the window releases what its pages made without a call from them. The remaining handle
  // differs from `tray`, so the right one of the two "shared" icons went.
  ASSERT_EQ(platform.page_trays().size(), 1u);
  EXPECT_NE(platform.page_trays()[0].handle, tray);
}

// Places the window next to a page's tray icon and compares the outcome with positions worked out
// by hand from the two rectangles.
TEST_F(BridgeMenusTraysTest, TrayPositionsPlaceTheWindowBesideThePagesIcon) {
  start_bridge();
  EXPECT_NE(error_of("positioner|move_window", {{"position", "TrayCenter"}})
                .find("positioner|move_window: positions next to the tray need a tray icon"),
            std::string::npos);
  const std::uint64_t tray = rid_of(call("tray|new", {{"options", {{"id", "near"}}}}));
  // The window is 616x469; the headless icon is 24x24 at (1768, 1048).
  const std::vector<std::pair<const char*, PhysicalPosition>> cases = {
      {"TrayLeft", {1768, 579}},
      {"TrayCenter", {1472, 579}},
      {"TrayRight", {1176, 579}},
      {"TrayBottomLeft", {1768, 1072}},
      {"tray_bottom_center", {1472, 1072}},
      {"TrayBottomRight", {1176, 1072}}};
  for (const auto& [name, position] : cases) {
    ASSERT_TRUE(call("positioner|move_window", {{"position", name}, {"tray", "near"}}).ok())
        << name;
    // Compared after each move, so a call that reports success without moving the window fails for
    // the position it was given.
    EXPECT_EQ(platform.window("main")->position, position) << name;
  }
  EXPECT_NE(error_of("positioner|move_window", {{"position", "TraySideways"}})
                .find("unknown position `TraySideways`"),
            std::string::npos);
  ASSERT_TRUE(call("tray|set_visible", {{"rid", tray}, {"visible", false}}).ok());
  // A hidden icon has no place on the screen to measure from, so the call fails instead of using
  // the last known one. No tray is named here, and the page's only tray is the one considered.
  EXPECT_EQ(error_of("positioner|move_window", {{"position", "TrayCenter"}}),
            "positioner|move_window: the tray icon is not on the screen");
}

}  // namespace
}  // namespace velkaris::shell::testing
