// What the player does with a page's notification reaches that page: action types become
// buttons, and a button, a click or the notification's end reach the listeners of the
// document that showed it, and of no other.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bridge_test_app.h"
#include "shell/bridge/host_state.h"

namespace velkaris::shell::testing {
namespace {

using nlohmann::json;
using CloseReason = NotificationEvent::CloseReason;

// Another frame of the game page: a document of its own in the same window.
constexpr std::string_view kFramePage = "https://play.example.com/vlks/frame.html";

// Plays both sides of a notification: the page's, by sending commands through the bridge, and the
// player's, by calling the headless platform's action and close functions. What a document heard
// is then read back with frame_events(). SetUp() starts the bridge and registers the type
// `invite`, which several tests build on. Tests that expect events call listen() first, since an
// event is addressed to the id of a registered listener, and they call it again once a new page is
// loaded.
class BridgeNotificationTest : public BridgeTest {
 protected:
  // A failed assertion here is fatal, so googletest skips the test's body: no test runs without
  // `invite` and its two buttons, accept and then decline.
  void SetUp() override {
    start_bridge();
    ASSERT_TRUE(call("notification|register_action_types",
                     {{"types",
                       {{{"id", "invite"},
                         {"actions",
                          {{{"id", "accept"}, {"title", "接受"}},
                           {{"id", "decline"}, {"title", "拒绝"}}}}}}}})
                    .ok());
  }

  // Listeners for both events in the document at `page`.
  void listen(std::string_view page) {
    for (const char* event : {"actionPerformed", "closed"}) {
      // Invoked on the platform directly so that the calling document can be chosen; the reply is
      // the listener's id.
      auto id = platform.invoke("main", page, "notification|register_listener", {{"event", event}});
      ASSERT_TRUE(id.ok()) << id.error().message;
      // The key is the page, a space and the event, such as kSitePage followed by " closed". A
      // second call for the same page overwrites the entry, so the map holds the ids registered
      // last.
      listener_ids[std::string(page) + " " + event] = id->get<std::uint64_t>();
    }
  }

  // Returns the id the page received. A refusal is recorded as a failure but does not stop the
  // test, which goes on with id 0.
  std::uint32_t notify(std::string_view page, json args) {
    auto id = platform.invoke("main", page, "notification|notify", std::move(args));
    EXPECT_TRUE(id.ok()) << id.error().message;
    return id.ok() ? id->get<std::uint32_t>() : 0;
  }

  std::map<std::string, std::uint64_t> listener_ids;
};

// An action type can be named in the arguments themselves, under `options`, or in an entry of a
// batch, and each way must give the same buttons. `plain` names no type and stays without any.
TEST_F(BridgeNotificationTest, AnActionTypeBecomesTheNotificationsButtons) {
  const std::uint32_t invite =
      notify(kSitePage, {{"title", "组队邀请"}, {"body", "甲 邀请你"}, {"actionTypeId", "invite"}});
  const std::uint32_t wrapped =
      notify(kSitePage, {{"options", {{"title", "B"}, {"actionTypeId", "invite"}}}});
  const std::uint32_t plain = notify(kSitePage, {{"title", "C"}});
  auto batch = call("notification|batch",
                    {{"notifications", {{{"title", "D"}, {"actionTypeId", "invite"}}}}});
  ASSERT_TRUE(batch.ok()) << batch.error().message;

  const std::vector<NotificationAction> buttons = {{"accept", "接受"}, {"decline", "拒绝"}};
  // Indexing an id that was not shown yields an empty list, so a lost notification fails the
  // comparison with `buttons` below instead of crashing.
  std::map<std::uint32_t, std::vector<NotificationAction>> shown;
  for (const auto& notification : platform.notifications()) {
    shown[notification.id] = notification.notification.actions;
  }
  // Compares id and label pairwise, in order. The sizes come first because std::equal with three
  // iterators reads as many elements from b as a has.
  auto same = [](const std::vector<NotificationAction>& a,
                 const std::vector<NotificationAction>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
             return x.id == y.id && x.label == y.label;
           });
  };
  EXPECT_TRUE(same(shown[invite], buttons));
  EXPECT_TRUE(same(shown[wrapped], buttons));
  EXPECT_TRUE(shown[plain].empty());
  // The batch replies with a list of ids, here holding one.
  EXPECT_TRUE(same(shown[(*batch)[0].get<std::uint32_t>()], buttons));

  // Registering a type again replaces its buttons.
  ASSERT_TRUE(
      call("notification|register_action_types",
           {{"types", {{{"id", "invite"}, {"actions", {{{"id", "ok"}, {"title", "好"}}}}}}}})
          .ok());
  const std::uint32_t again = notify(kSitePage, {{"title", "E"}, {"actionTypeId", "invite"}});
  EXPECT_EQ(platform.notifications().back().id, again);
  // One button, not three: the new list takes the place of accept and decline and is not added to
  // them.
  EXPECT_TRUE(same(platform.notifications().back().notification.actions, {{"ok", "好"}}));

  // `trade` was not registered in this test. The call is refused rather than falling back to a
  // notification without buttons.
  EXPECT_EQ(
      call("notification|notify", {{"title", "F"}, {"actionTypeId", "trade"}}).error().message,
      "invalid args `actionTypeId` for command `notification|notify`: no action type `trade` "
      "is registered (notification|register_action_types)");
  EXPECT_FALSE(call("notification|notify", {{"title", "G"}, {"actionTypeId", 5}}).ok());
}

// A list is taken whole or not at all: the first two cases put a valid type before a bad entry,
// and the notify after the loop must find `trade` unknown.
TEST_F(BridgeNotificationTest, BadActionTypesRegisterNothing) {
  // One byte over the limit of 256.
  const std::string long_text(257, 'a');
  const json good = {{"id", "trade"}, {"actions", {{{"id", "ok"}, {"title", "好"}}}}};
  json nine = json::array();
  // One action over the limit of 8. The ids a0 to a8 differ, so the refusal cannot come from the
  // check for duplicates.
  for (int i = 0; i < 9; ++i) nine.push_back({{"id", "a" + std::to_string(i)}, {"title", "x"}});
  // Pairs a `types` argument with the end of the error it must cause. json::array is spelled out
  // because nlohmann::json reads a braced list of string-keyed pairs as an object.
  const std::vector<std::pair<json, std::string>> cases = {
      {json::array({good, {{"actions", json::array()}}}), "each action type needs a string `id`"},
      {json::array({good, 5}), "each action type needs a string `id`"},
      {json::array({{{"id", ""}}}), "an action type's `id` must hold 1 to 256 bytes"},
      {json::array({{{"id", long_text}}}), "an action type's `id` must hold 1 to 256 bytes"},
      {json::array({{{"id", "t"}, {"actions", "ok"}}}),
       "invalid type: string \"ok\", expected a list of actions for `actions`"},
      {json::array({{{"id", "t"}, {"actions", nine}}}), "an action type has at most 8 actions"},
      {json::array({{{"id", "t"}, {"actions", {{{"id", "ok"}}}}}}),
       "each action needs a string `id` and `title` of 1 to 256 bytes"},
      {json::array({{{"id", "t"}, {"actions", {{{"id", "ok"}, {"title", long_text}}}}}}),
       "each action needs a string `id` and `title` of 1 to 256 bytes"},
      {json::array({{{"id", "t"}, {"actions", {{{"id", "default"}, {"title", "x"}}}}}}),
       "`default` is the click on the notification itself and cannot name a button"},
      {json::array(
           {{{"id", "t"},
             {"actions", {{{"id", "ok"}, {"title", "x"}}, {{"id", "ok"}, {"title", "y"}}}}}}),
       "action `ok` is listed twice"},
  };
  for (const auto& [types, reason] : cases) {
    // The text before the reason is the same for each case; the dumped list tells which one
    // failed.
    EXPECT_EQ(call("notification|register_action_types", {{"types", types}}).error().message,
              "invalid args `types` for command `notification|register_action_types`: " + reason)
        << types.dump();
  }
  // The good type listed beside a bad one was not kept.
  EXPECT_FALSE(call("notification|notify", {{"title", "x"}, {"actionTypeId", "trade"}}).ok());

  // A page cannot make the host keep types without bound.
  json many = json::array();
  // With `invite` from SetUp() these 999 make exactly 1000. Had a refused list left `trade`
  // behind, the total would be 1001 and this registration would fail. The entries have no
  // `actions`, which is allowed.
  for (int i = 0; i < 999; ++i)
    many.push_back({{"id", std::string("t").append(std::to_string(i))}});
  ASSERT_TRUE(call("notification|register_action_types", {{"types", many}}).ok());
  // The table is full, so two new ids would make 1002.
  EXPECT_EQ(
      call("notification|register_action_types", {{"types", {{{"id", "one"}}, {{"id", "two"}}}}})
          .error()
          .message,
      "notification|register_action_types: too many action types (at most 1000)");
  // `t5` is registered already; replacing it leaves the count at 1000, so even a full table
  // accepts it.
  EXPECT_TRUE(call("notification|register_action_types", {{"types", {{{"id", "t5"}}}}}).ok());
}

TEST_F(BridgeNotificationTest, ActionsAndTheEndReachTheListenersOfTheDocumentThatShowedIt) {
  listen(kSitePage);
  listen(kFramePage);
  // A name other than the two known events is accepted as well; no entry for it is expected below.
  ASSERT_TRUE(call("notification|register_listener", {{"event", "somethingElse"}}).ok());
  const std::uint32_t id =
      notify(kSitePage, {{"title", "组队邀请"}, {"body", "甲 邀请你"}, {"actionTypeId", "invite"}});

  // `accept` is a button's id, while `default` is the click on the notification itself. Neither
  // ends the notification, so the close that follows is still reported.
  platform.invoke_notification_action(id, "accept");
  platform.invoke_notification_action(id, "default");
  platform.close_notification(id, CloseReason::kDismissed);
  // Over once closed: nothing more comes for it.
  platform.invoke_notification_action(id, "decline");
  platform.close_notification(id, CloseReason::kExpired);

  // Events carry the notification as the page described it, with its id added.
  const json shown = {
      {"id", id}, {"title", "组队邀请"}, {"body", "甲 邀请你"}, {"actionTypeId", "invite"}};
  const std::uint64_t action_listener = listener_ids[std::string(kSitePage) + " actionPerformed"];
  const std::uint64_t close_listener = listener_ids[std::string(kSitePage) + " closed"];
  // Compared as a whole list, so order and count matter: the later `decline` and the second close
  // would show up as extra entries.
  const std::vector<json> expected = {
      {{"event", "actionPerformed"},
       {"listener", action_listener},
       {"payload", {{"actionId", "accept"}, {"notification", shown}}}},
      {{"event", "actionPerformed"},
       {"listener", action_listener},
       {"payload", {{"actionId", "default"}, {"notification", shown}}}},
      {{"event", "closed"},
       {"listener", close_listener},
       {"payload", {{"reason", "dismissed"}, {"notification", shown}}}},
  };
  EXPECT_EQ(platform.frame_events("main", kSitePage), expected);
  // Another document of the same page and site showed nothing: it hears nothing.
  EXPECT_TRUE(platform.frame_events("main", kFramePage).empty());
  EXPECT_EQ(*call("notification|get_active"), json::array());
}

TEST_F(BridgeNotificationTest, WhatNoPageShowsOrAPageCancelledIsNotReported) {
  listen(kSitePage);
  const std::uint32_t cancelled = notify(kSitePage, {{"title", "A"}});
  const std::uint32_t kept = notify(kSitePage, {{"title", "B"}});
  ASSERT_TRUE(call("notification|cancel", {{"notifications", {cancelled}}}).ok());
  // The desktop reports the close the page asked for; the page knows already.
  platform.close_notification(cancelled, CloseReason::kClosedByCall);
  // Ids the platform never showed, as other programs' notifications are.
  platform.invoke_notification_action(kept + 100, "default");
  // Two notifications were shown, so an id 100 past the last one belongs to neither.
  platform.close_notification(kept + 100, CloseReason::kExpired);
  EXPECT_TRUE(platform.frame_events("main", kSitePage).empty());

  // The ends reported to a page that the other tests here leave out; `dismissed` is checked above.
  const std::vector<std::pair<CloseReason, std::string>> reasons = {
      {CloseReason::kExpired, "expired"}, {CloseReason::kUndefined, "undefined"}};
  for (const auto& [reason, name] : reasons) {
    const std::uint32_t id = notify(kSitePage, {{"title", name}});
    platform.close_notification(id, reason);
    // Each close adds an event, so the last entry belongs to this round.
    EXPECT_EQ(platform.frame_events("main", kSitePage).back()["payload"]["reason"], name);
  }
}

TEST_F(BridgeNotificationTest, ThePageThatCameNextHearsNothingOfItsPredecessorsNotifications) {
  listen(kSitePage);
  const std::uint32_t id = notify(kSitePage, {{"title", "组队邀请"}, {"actionTypeId", "invite"}});
  // The window moves on to another page of the same site, at the same address even, and that
  // page listens too.
  platform.load_page("main", kSitePage);
  // The new document has the same address and the same kinds of listeners as the old one. Matching
  // by address alone would deliver both events below to it.
  listen(kSitePage);
  platform.invoke_notification_action(id, "accept");
  platform.close_notification(id, CloseReason::kDismissed);
  EXPECT_TRUE(platform.frame_events("main", kSitePage).empty());
  // Its own notifications reach it.
  const std::uint32_t own = notify(kSitePage, {{"title", "B"}});
  platform.invoke_notification_action(own, "default");
  // Exactly one event, the click on `own`. The assertion also guards the index in the next line.
  ASSERT_EQ(platform.frame_events("main", kSitePage).size(), 1u);
  EXPECT_EQ(platform.frame_events("main", kSitePage)[0]["payload"]["notification"]["id"], own);
}

TEST_F(BridgeNotificationTest, ListenersAreBoundedAndGoWithTheirDocument) {
  for (std::size_t i = 0; i < bridge::kMaxListeners; ++i) {
    ASSERT_TRUE(platform
                    .invoke("main", kFramePage, "notification|register_listener",
                            {{"event", "actionPerformed"}})
                    .ok());
  }
  // The limit is not counted per event: the listeners so far are for actionPerformed, yet one for
  // `closed` is refused.
  EXPECT_EQ(call("notification|register_listener", {{"event", "closed"}}).error().message,
            "notification|register_listener: too many notification listeners (10000)");
  EXPECT_FALSE(call("notification|register_listener", json::object()).ok());
  // A new page: the old documents' listeners are gone, and room with them.
  platform.load_page("main", kSitePage);
  // The room was taken by the frame's listeners, so loading a page in the window must drop those
  // too.
  EXPECT_TRUE(call("notification|register_listener", {{"event", "closed"}}).ok());
}

}  // namespace
}  // namespace velkaris::shell::testing
