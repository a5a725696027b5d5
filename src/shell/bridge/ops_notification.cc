// System notifications for pages. Permission is always granted: the permission set decides
// which pages may notify. Scheduled notifications do not exist here, so nothing is pending.
//
// Showing waits on the desktop's notification service, which may be slow or hung: the call is
// answered when the service answers (or its wait runs out), and the loop goes on meanwhile.
#include <memory>

#include "shell/backend.h"
#include "shell/bridge/host_state.h"
#include "shell/bridge/operations.h"
#include "shell/runtime.h"

namespace velkaris::shell::bridge {
namespace {

Result<void> need_service(OperationCall& call) {
  if (!call.runtime.has_service(Service::kNotification)) {
    return make_error("the notification service is not registered");
  }
  return success();
}

Result<Notification> read_notification(OperationCall& call, const Json& options) {
  const Args args(call.args.command(), &options);
  auto title = VELKARIS_TRY(args.string("title"));
  auto body = VELKARIS_TRY(args.optional_string("body"));
  auto icon = VELKARIS_TRY(args.optional_string("icon"));
  return Notification{title, body, icon};
}

// Shows each notification; `done` gets their ids in order once all are answered, or the first
// error. Those shown before an error stay active, as the desktop shows them.
void show_all(OperationCall& call, std::vector<Notification> notifications,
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
  // The host state lives as long as the runtime; an answer after the end is dropped.
  std::weak_ptr<Runtime> alive = call.runtime.weak_from_this();
  HostState* state = &call.state;
  for (std::size_t i = 0; i < notifications.size(); ++i) {
    const Notification& notification = notifications[i];
    call.backend().show_notification(
        notification, [pending, alive, state, i, title = notification.title,
                       body = notification.body.value_or("")](Result<std::uint32_t> id) {
          if (alive.expired()) return;
          if (id) state->notifications[*id] = ActiveNotification{*id, title, body};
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
    for (const char* key : {"body", "icon"}) {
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
    std::vector<Notification> notifications;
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
  t["notification|register_action_types"] = with_service([](OperationCall& call) -> Result<Json> {
    auto types = VELKARIS_TRY(call.args.array("types"));
    for (const Json& type : types) {
      if (!type.is_object() || !type.contains("id") || !type["id"].is_string()) {
        return call.args.error("types", "each action type needs a string `id`");
      }
      if (call.state.notification_action_types.size() >= kMaxResources) {
        return make_error("too many action types");
      }
      call.state.notification_action_types[type["id"].get<std::string>()] = type;
    }
    return Json(nullptr);
  });
  t["notification|register_listener"] = with_service([](OperationCall& call) -> Result<Json> {
    auto event = VELKARIS_TRY(call.args.string("event"));
    if (call.state.notification_listeners.size() >= kMaxListeners) {
      return make_error("too many notification listeners");
    }
    const std::uint64_t id = call.state.take_id();
    call.state.notification_listeners[id] = event;
    return Json(id);
  });
}

}  // namespace velkaris::shell::bridge
