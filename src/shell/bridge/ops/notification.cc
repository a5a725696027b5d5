// System notifications for pages. Permission is always granted: the permission set decides
// which pages may notify. Scheduled notifications do not exist here, so nothing is pending.
//
// Showing waits on the desktop's notification service, which may be slow or hung: the call is
// answered when the service answers (or its wait runs out), and the loop goes on meanwhile.
//
// What the player then does with a notification (a button, a click on it, closing it) goes to
// the notification listeners of the document that showed it, and to no other: a page that has
// gone is told nothing, and the page that replaced it never hears of notifications it did not
// show.
#include <algorithm>
#include <memory>

#include "shell/backend/backend.h"
#include "shell/bridge/host_services.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/common/message.h"

namespace velkaris::shell::bridge {
namespace {

Result<void> need_service(OperationCall& call) {
  if (!call.services.has_service(Service::kNotification)) {
    return make_error("the notification service is not registered");
  }
  return success();
}

constexpr const char* kActionPerformed = "actionPerformed";
constexpr const char* kClosed = "closed";

// A notification and the action type whose buttons it shows.
struct PageNotification {
  Notification notification;
  std::optional<std::string> action_type_id;
};

Result<PageNotification> read_notification(OperationCall& call, const Json& options) {
  const Args args(call.args.command(), &options);
  auto title = VELKARIS_TRY(args.string("title"));
  auto body = VELKARIS_TRY(args.optional_string("body"));
  auto icon = VELKARIS_TRY(args.optional_string("icon"));
  auto action_type_id = VELKARIS_TRY(args.optional_string("actionTypeId"));
  PageNotification shown{Notification{title, body, icon, {}}, action_type_id};
  if (action_type_id) {
    auto type = call.state.notification_action_types.find(*action_type_id);
    if (type == call.state.notification_action_types.end()) {
      return args.error("actionTypeId", "no action type `" + *action_type_id +
                                            "` is registered (notification|register_action_types)");
    }
    shown.notification.actions = type->second;
  }
  return shown;
}

bool valid_action_text(const Json& value) {
  return value.is_string() && !value.get_ref<const std::string&>().empty() &&
         value.get_ref<const std::string&>().size() <= kMaxActionTextBytes;
}

// One entry of `types`: {id, actions: [{id, title}, ...]}; other keys are kept by no one.
Result<std::pair<std::string, std::vector<NotificationAction>>> read_action_type(
    OperationCall& call, const Json& type) {
  const std::string limit = std::to_string(kMaxActionTextBytes);
  if (!type.is_object() || !type.contains("id") || !type["id"].is_string()) {
    return call.args.error("types", "each action type needs a string `id`");
  }
  if (!valid_action_text(type["id"])) {
    return call.args.error("types", "an action type's `id` must hold 1 to " + limit + " bytes");
  }
  std::vector<NotificationAction> actions;
  if (type.contains("actions") && !type["actions"].is_null()) {
    const Json& list = type["actions"];
    if (!list.is_array()) {
      return call.args.error("types", "invalid type: " + describe_value(list) +
                                          ", expected a list of actions for `actions`");
    }
    if (list.size() > kMaxActionsPerType) {
      return call.args.error(
          "types", "an action type has at most " + std::to_string(kMaxActionsPerType) + " actions");
    }
    for (const Json& action : list) {
      if (!action.is_object() || !valid_action_text(action.value("id", Json())) ||
          !valid_action_text(action.value("title", Json()))) {
        return call.args.error(
            "types", "each action needs a string `id` and `title` of 1 to " + limit + " bytes");
      }
      NotificationAction read{action["id"].get<std::string>(), action["title"].get<std::string>()};
      // The desktop reports a click on the notification itself under this id.
      if (read.id == "default") {
        return call.args.error("types",
                               "`default` is the click on the notification itself and "
                               "cannot name a button");
      }
      const bool repeated =
          std::any_of(actions.begin(), actions.end(),
                      [&](const NotificationAction& a) { return a.id == read.id; });
      if (repeated) return call.args.error("types", "action `" + read.id + "` is listed twice");
      actions.push_back(std::move(read));
    }
  }
  return std::pair{type["id"].get<std::string>(), std::move(actions)};
}

void forget_gone_listeners(HostState& state) {
  std::erase_if(state.notification_listeners,
                [](const auto& entry) { return entry.second.frame.expired(); });
}

const char* reason_name(NotificationEvent::CloseReason reason) {
  switch (reason) {
    case NotificationEvent::CloseReason::kExpired:
      return "expired";
    case NotificationEvent::CloseReason::kDismissed:
      return "dismissed";
    case NotificationEvent::CloseReason::kClosedByCall:
      return "closed";
    case NotificationEvent::CloseReason::kUndefined:
      break;
  }
  return "undefined";
}

// Shows each notification; `done` gets their ids in order once all are answered, or the first
// error. Those shown before an error stay active, as the desktop shows them.
void show_all(OperationCall& call, std::vector<PageNotification> notifications,
              std::function<void(const Result<Json>&)> done) {
  struct Pending {
    std::vector<Result<std::uint32_t>> results;
    std::size_t waiting;
    std::function<void(const Result<Json>&)> done;
  };
  auto pending = std::make_shared<Pending>();
  pending->results.assign(notifications.size(), make_error("no answer"));
  pending->waiting = notifications.size();
  pending->done = std::move(done);
  if (notifications.empty()) {
    pending->done(Json::array());
    return;
  }
  // The host state lives as long as the application; an answer after its end is dropped.
  std::weak_ptr<const void> alive = call.services.lifetime();
  HostState* state = &call.state;
  std::weak_ptr<FrameChannel> frame = call.call.frame;
  for (std::size_t i = 0; i < notifications.size(); ++i) {
    const Notification& notification = notifications[i].notification;
    ActiveNotification active{0, notification.title, notification.body.value_or(""),
                              notifications[i].action_type_id, frame};
    call.backend().show_notification(
        notification, [pending, alive, state, i, active](Result<std::uint32_t> id) {
          if (alive.expired()) return;
          if (id) {
            ActiveNotification shown = active;
            shown.id = *id;
            state->notifications[*id] = std::move(shown);
          }
          pending->results[i] = std::move(id);
          if (--pending->waiting > 0) return;
          Json ids = Json::array();
          for (const Result<std::uint32_t>& result : pending->results) {
            if (!result) {
              pending->done(result.error());
              return;
            }
            ids.push_back(*result);
          }
          pending->done(ids);
        });
  }
}

Result<Json> show(OperationCall& call, const Json& options) {
  auto notification = VELKARIS_TRY(read_notification(call, options));
  Answer answer = call.answer_later();
  show_all(call, {std::move(notification)}, [answer](const Result<Json>& ids) {
    if (ids) {
      answer(Json((*ids)[0]));
    } else {
      answer(ids);
    }
  });
  return Json(nullptr);
}

// Ids as a list of numbers, or of {"id": n} objects.
Result<std::vector<std::uint32_t>> ids_of(OperationCall& call) {
  auto list = VELKARIS_TRY(call.args.array("notifications"));
  std::vector<std::uint32_t> ids;
  for (const Json& entry : list) {
    const Json& id = entry.is_object() && entry.contains("id") ? entry["id"] : entry;
    if (!id.is_number_integer() || id.get<std::int64_t>() < 0 ||
        id.get<std::int64_t>() > 0xFFFFFFFFll) {
      return call.args.error(
          "notifications", "invalid type: " + describe_value(id) + ", expected a notification id");
    }
    ids.push_back(static_cast<std::uint32_t>(id.get<std::int64_t>()));
  }
  return ids;
}

Result<Json> close_all(OperationCall& call, const std::vector<std::uint32_t>& ids) {
  for (std::uint32_t id : ids) {
    if (call.state.notifications.erase(id) == 0) continue;
    VELKARIS_TRY(call.backend().close_notification(id));
  }
  return Json(nullptr);
}

Operation with_service(Operation operation) {
  return [operation](OperationCall& call) -> Result<Json> {
    VELKARIS_TRY(need_service(call));
    return operation(call);
  };
}

}  // namespace

void add_notification_operations(OperationTable& t) {
  const Operation notify = [](OperationCall& call) -> Result<Json> {
    // The arguments themselves, or wrapped as {"options": {...}}.
    if (call.args.has("options")) {
      auto options = VELKARIS_TRY(call.args.object("options"));
      return show(call, options);
    }
    auto title = VELKARIS_TRY(call.args.string("title"));
    Json options = Json::object();
    options["title"] = title;
    for (const char* key : {"body", "icon", "actionTypeId"}) {
      if (call.args.has(key)) {
        auto value = VELKARIS_TRY(call.args.value(key));
        options[key] = value;
      }
    }
    return show(call, options);
  };
  t["notification|notify"] = with_service(notify);
  t["notification|show"] = with_service(notify);
  t["notification|batch"] = with_service([](OperationCall& call) -> Result<Json> {
    auto list = VELKARIS_TRY(call.args.array("notifications"));
    std::vector<PageNotification> notifications;
    for (const Json& options : list) {
      if (!options.is_object()) {
        return call.args.error("notifications",
                               "invalid type: " + describe_value(options) + ", expected a map");
      }
      notifications.push_back(VELKARIS_TRY(read_notification(call, options)));
    }
    show_all(call, std::move(notifications), call.answer_later());
    return Json(nullptr);
  });
  t["notification|cancel"] = with_service([](OperationCall& call) -> Result<Json> {
    auto ids = VELKARIS_TRY(ids_of(call));
    return close_all(call, ids);
  });
  t["notification|remove_active"] = with_service([](OperationCall& call) -> Result<Json> {
    auto ids = VELKARIS_TRY(ids_of(call));
    return close_all(call, ids);
  });
  t["notification|get_pending"] =
      with_service([](OperationCall&) -> Result<Json> { return Json::array(); });
  t["notification|get_active"] = with_service([](OperationCall& call) -> Result<Json> {
    Json list = Json::array();
    for (const auto& [id, active] : call.state.notifications) {
      list.push_back(Json{{"id", id}, {"title", active.title}, {"body", active.body}});
    }
    return list;
  });
  t["notification|is_permission_granted"] =
      with_service([](OperationCall&) -> Result<Json> { return Json(true); });
  for (const char* name : {"notification|permission_state", "notification|check_permissions",
                           "notification|request_permission"}) {
    t[name] = with_service([](OperationCall&) -> Result<Json> { return Json("granted"); });
  }
  t["notification|create_channel"] = with_service([](OperationCall& call) -> Result<Json> {
    auto id = VELKARIS_TRY(call.args.string("id"));
    auto name = VELKARIS_TRY(call.args.string("name"));
    if (call.state.notification_channels.size() >= kMaxResources) {
      return make_error("too many notification channels");
    }
    Json channel = Json{{"id", id}, {"name", name}};
    for (const char* key : {"description", "importance", "visibility", "sound", "vibration"}) {
      if (call.args.has(key)) {
        auto value = VELKARIS_TRY(call.args.value(key));
        channel[key] = value;
      }
    }
    call.state.notification_channels[id] = std::move(channel);
    return Json(nullptr);
  });
  t["notification|delete_channel"] = with_service([](OperationCall& call) -> Result<Json> {
    auto id = VELKARIS_TRY(call.args.string("id"));
    call.state.notification_channels.erase(id);
    return Json(nullptr);
  });
  t["notification|list_channels"] = with_service([](OperationCall& call) -> Result<Json> {
    Json list = Json::array();
    for (const auto& [id, channel] : call.state.notification_channels) list.push_back(channel);
    return list;
  });
  // All or nothing: a list with one bad entry registers none. A type registered again is
  // replaced.
  t["notification|register_action_types"] = with_service([](OperationCall& call) -> Result<Json> {
    auto types = VELKARIS_TRY(call.args.array("types"));
    std::map<std::string, std::vector<NotificationAction>> read;
    for (const Json& type : types) {
      auto [id, actions] = VELKARIS_TRY(read_action_type(call, type));
      read[std::move(id)] = std::move(actions);
    }
    std::size_t added = 0;
    for (const auto& [id, actions] : read) {
      if (!call.state.notification_action_types.contains(id)) ++added;
    }
    if (call.state.notification_action_types.size() + added > kMaxActionTypes) {
      return make_error("notification|register_action_types: too many action types (at most " +
                        std::to_string(kMaxActionTypes) + ")");
    }
    for (auto& [id, actions] : read) {
      call.state.notification_action_types[id] = std::move(actions);
    }
    return Json(nullptr);
  });
  // "actionPerformed" and "closed" are raised; a listener for any other name stays silent.
  t["notification|register_listener"] = with_service([](OperationCall& call) -> Result<Json> {
    auto event = VELKARIS_TRY(call.args.string("event"));
    if (!call.call.frame) {
      return make_error("notification|register_listener: the calling frame cannot receive events");
    }
    forget_gone_listeners(call.state);
    if (call.state.notification_listeners.size() >= kMaxListeners) {
      return make_error("notification|register_listener: too many notification listeners (" +
                        std::to_string(kMaxListeners) + ")");
    }
    const std::uint64_t id = call.state.take_id();
    call.state.notification_listeners[id] = NotificationListener{event, call.call.frame};
    return Json(id);
  });
}

void deliver_notification_event(HostState& state, const NotificationEvent& event) {
  auto found = state.notifications.find(event.id);
  // Not one a page showed, or one its page has cancelled already: nobody to tell.
  if (found == state.notifications.end()) return;
  const ActiveNotification notification = found->second;
  if (event.kind == NotificationEvent::Kind::kClosed) state.notifications.erase(found);
  forget_gone_listeners(state);
  // A notification outlives the page that showed it. Once that document is no longer shown,
  // what the player does with it is nobody's business: not even a page of the same site that
  // now shows in its frame.
  const std::shared_ptr<FrameChannel> frame = notification.frame.lock();
  if (!frame || !frame->current()) return;

  Json shown{{"id", notification.id}, {"title", notification.title}, {"body", notification.body}};
  if (notification.action_type_id) shown["actionTypeId"] = *notification.action_type_id;
  const bool action = event.kind == NotificationEvent::Kind::kActionInvoked;
  const std::string name = action ? kActionPerformed : kClosed;
  const Json payload = action
                           ? Json{{"actionId", event.action}, {"notification", shown}}
                           : Json{{"reason", reason_name(event.reason)}, {"notification", shown}};
  for (const auto& [id, listener] : state.notification_listeners) {
    if (listener.event == name && listener.frame.lock() == frame) {
      frame->send(encode_event(id, name, payload));
    }
  }
}

}  // namespace velkaris::shell::bridge
