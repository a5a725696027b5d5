#include "shell/backend/gtk/notifications.h"

#include <gio/gio.h>

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace velkaris::shell::gtk {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// A notification service that does not answer within this time is taken to be absent.
constexpr int kTimeoutMs = 3000;

using BusReady = std::function<void(Result<GDBusConnection*>)>;
using Reply = std::function<void(Result<GVariant*>)>;

}  // namespace

struct Notifications::State {
  ~State() {
    if (bus != nullptr) g_object_unref(bus);
  }

  EventSink* sink = nullptr;  // null once the backend has gone
  std::string app_name;
  std::string default_action_label;

  // The session bus, asked for once; calls made while it connects wait for it.
  GDBusConnection* bus = nullptr;
  bool connecting = false;
  std::vector<BusReady> waiting_for_bus;
  guint subscription = 0;

  // Whether the service shows actions, asked once before the first notification; a failed
  // question is asked again with the next one.
  std::optional<bool> shows_actions;
  bool asking = false;
  std::vector<std::function<void(Result<void>)>> waiting_for_capabilities;

  // Shown here and not reported closed: the only notifications whose signals are ours.
  std::set<std::uint32_t> shown;
};

namespace {

using State = Notifications::State;

NotificationEvent::CloseReason close_reason(guint32 code) {
  switch (code) {
    case 1:
      return NotificationEvent::CloseReason::kExpired;
    case 2:
      return NotificationEvent::CloseReason::kDismissed;
    case 3:
      return NotificationEvent::CloseReason::kClosedByCall;
    default:
      return NotificationEvent::CloseReason::kUndefined;
  }
}

// The service's signals reach every program on the bus: only those for our own notifications
// are reported, and each notification's end only once.
void on_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* signal,
               GVariant* parameters, gpointer data) {
  const std::shared_ptr<State> state = static_cast<std::weak_ptr<State>*>(data)->lock();
  if (!state || state->sink == nullptr) return;
  NotificationEvent event;
  if (g_strcmp0(signal, "ActionInvoked") == 0 &&
      g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
    const gchar* action = nullptr;
    g_variant_get(parameters, "(u&s)", &event.id, &action);
    if (!state->shown.contains(event.id)) return;
    event.kind = NotificationEvent::Kind::kActionInvoked;
    event.action = action;
  } else if (g_strcmp0(signal, "NotificationClosed") == 0 &&
             g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
    guint32 reason = 0;
    g_variant_get(parameters, "(uu)", &event.id, &reason);
    if (state->shown.erase(event.id) == 0) return;
    event.kind = NotificationEvent::Kind::kClosed;
    event.reason = close_reason(reason);
  } else {
    return;  // another signal of the interface, or one with arguments we cannot read
  }
  state->sink->notification_event(event);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<State>> owned(static_cast<std::shared_ptr<State>*>(data));
  State& state = **owned;
  state.connecting = false;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  std::vector<BusReady> waiting;
  waiting.swap(state.waiting_for_bus);
  if (bus == nullptr) {
    const std::string message = std::string("no session bus: ") + error->message;
    g_error_free(error);
    for (const BusReady& ready : waiting) ready(make_error(message));
    return;
  }
  state.bus = bus;
  // Before the first notification is sent, so that no signal of it can come unheard. Adding
  // the match rule is only sent to the bus, never waited for.
  state.subscription = g_dbus_connection_signal_subscribe(
      bus, kName, kName, nullptr, kPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_signal,
      new std::weak_ptr<State>(*owned),
      [](gpointer weak) { delete static_cast<std::weak_ptr<State>*>(weak); });
  for (const BusReady& ready : waiting) ready(bus);
}

void with_bus(const std::shared_ptr<State>& state, BusReady ready) {
  if (state->bus != nullptr) {
    ready(state->bus);
    return;
  }
  state->waiting_for_bus.push_back(std::move(ready));
  if (state->connecting) return;
  state->connecting = true;
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, new std::shared_ptr<State>(state));
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Reply> done(static_cast<Reply*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    const std::string message = std::string("the notification service failed: ") + error->message;
    g_error_free(error);
    (*done)(make_error(message));
    return;
  }
  (*done)(reply);
}

// One method call of the service; `done` gets the reply, which it owns.
void call(const std::shared_ptr<State>& state, const char* method, GVariant* parameters,
          const GVariantType* reply_type, Reply done) {
  g_variant_ref_sink(parameters);
  with_bus(state, [method, parameters, reply_type,
                   done = std::move(done)](Result<GDBusConnection*> bus) mutable {
    if (!bus) {
      g_variant_unref(parameters);
      done(bus.error());
      return;
    }
    g_dbus_connection_call(*bus, kName, kPath, kName, method, parameters, reply_type,
                           G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, on_reply,
                           new Reply(std::move(done)));
    g_variant_unref(parameters);
  });
}

// `ready` runs once the service's capabilities are known, or with the error of asking.
void with_capabilities(const std::shared_ptr<State>& state,
                       std::function<void(Result<void>)> ready) {
  if (state->shows_actions) {
    ready(success());
    return;
  }
  state->waiting_for_capabilities.push_back(std::move(ready));
  if (state->asking) return;
  state->asking = true;
  call(state, "GetCapabilities", g_variant_new("()"), G_VARIANT_TYPE("(as)"),
       [state](Result<GVariant*> reply) {
         state->asking = false;
         std::vector<std::function<void(Result<void>)>> waiting;
         waiting.swap(state->waiting_for_capabilities);
         if (!reply) {
           for (const auto& ready : waiting) ready(reply.error());
           return;
         }
         GVariant* capabilities = g_variant_get_child_value(*reply, 0);
         gsize count = 0;
         const gchar** names = g_variant_get_strv(capabilities, &count);
         state->shows_actions = std::any_of(names, names + count, [](const gchar* name) {
           return g_strcmp0(name, "actions") == 0;
         });
         g_free(names);
         g_variant_unref(capabilities);
         g_variant_unref(*reply);
         for (const auto& ready : waiting) ready(success());
       });
}

// Pairs of action key and label: the click on the notification, then its buttons.
GVariant* actions_of(const Notification& notification, bool shows_actions,
                     const std::string& default_action_label) {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("as"));
  if (shows_actions) {
    g_variant_builder_add(&builder, "s", "default");
    g_variant_builder_add(&builder, "s", default_action_label.c_str());
    for (const NotificationAction& action : notification.actions) {
      g_variant_builder_add(&builder, "s", action.id.c_str());
      g_variant_builder_add(&builder, "s", action.label.c_str());
    }
  }
  return g_variant_builder_end(&builder);
}

}  // namespace

Notifications::Notifications(EventSink& sink, std::string app_name,
                             std::string default_action_label)
    : state_(std::make_shared<State>()) {
  state_->sink = &sink;
  state_->app_name = std::move(app_name);
  state_->default_action_label = std::move(default_action_label);
}

Notifications::~Notifications() {
  // Answers still on their way find no sink; no signal is delivered after this.
  state_->sink = nullptr;
  if (state_->subscription != 0) {
    g_dbus_connection_signal_unsubscribe(state_->bus, state_->subscription);
  }
}

void Notifications::show(const Notification& notification, NotificationShown shown) {
  with_capabilities(state_, [state = state_, notification,
                             shown = std::move(shown)](Result<void> known) mutable {
    // A service that cannot say what it shows will not show a notification either.
    if (!known) {
      shown(known.error());
      return;
    }
    const std::string icon = notification.icon.value_or("");
    const std::string body = notification.body.value_or("");
    GVariant* parameters = g_variant_new(
        "(susss@as@a{sv}i)", state->app_name.c_str(), 0u, icon.c_str(), notification.title.c_str(),
        body.c_str(), actions_of(notification, *state->shows_actions, state->default_action_label),
        g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1);
    call(state, "Notify", parameters, G_VARIANT_TYPE("(u)"),
         [state, shown = std::move(shown)](Result<GVariant*> reply) {
           if (!reply) {
             shown(reply.error());
             return;
           }
           guint32 id = 0;
           g_variant_get(*reply, "(u)", &id);
           g_variant_unref(*reply);
           state->shown.insert(id);
           shown(static_cast<std::uint32_t>(id));
         });
  });
}

Result<void> Notifications::close(std::uint32_t id) {
  call(state_, "CloseNotification", g_variant_new("(u)", id), nullptr, [](Result<GVariant*> reply) {
    if (reply) g_variant_unref(*reply);
  });
  return success();
}

}  // namespace velkaris::shell::gtk
