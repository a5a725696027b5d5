#include "shell/gtk/notifications.h"

#include <gio/gio.h>

#include <memory>
#include <utility>

namespace velkaris::shell::gtk {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// A notification service that does not answer within this time is taken to be absent.
constexpr int kTimeoutMs = 3000;

// One method call on its way: the session bus first (connecting is asynchronous too), then the
// call, then its reply handed to `done`.
struct Request {
  const char* method;
  GVariant* parameters;  // floating until sent
  const GVariantType* reply_type;
  std::function<void(Result<GVariant*>)> done;
};

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Request> request(static_cast<Request*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    std::string message = std::string("the notification service failed: ") + error->message;
    g_error_free(error);
    request->done(make_error(message));
    return;
  }
  request->done(reply);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  auto* request = static_cast<Request*>(data);
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    std::unique_ptr<Request> owned(request);
    g_variant_unref(g_variant_ref_sink(owned->parameters));
    std::string message = std::string("no session bus: ") + error->message;
    g_error_free(error);
    owned->done(make_error(message));
    return;
  }
  g_dbus_connection_call(bus, kName, kPath, kName, request->method, request->parameters,
                         request->reply_type, G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, on_reply,
                         request);
  g_object_unref(bus);
}

void call(const char* method, GVariant* parameters, const GVariantType* reply_type,
          std::function<void(Result<GVariant*>)> done) {
  auto* request = new Request{method, parameters, reply_type, std::move(done)};
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, request);
}

}  // namespace

void show_notification(const std::string& app_name, const Notification& notification,
                       NotificationShown shown) {
  const std::string icon = notification.icon.value_or("");
  const std::string body = notification.body.value_or("");
  GVariant* parameters =
      g_variant_new("(susss@as@a{sv}i)", app_name.c_str(), 0u, icon.c_str(),
                    notification.title.c_str(), body.c_str(), g_variant_new_strv(nullptr, 0),
                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1);
  call("Notify", parameters, G_VARIANT_TYPE("(u)"),
       [shown = std::move(shown)](Result<GVariant*> reply) {
         if (!reply) {
           shown(reply.error());
           return;
         }
         guint32 id = 0;
         g_variant_get(*reply, "(u)", &id);
         g_variant_unref(*reply);
         shown(static_cast<std::uint32_t>(id));
       });
}

Result<void> close_notification(std::uint32_t id) {
  call("CloseNotification", g_variant_new("(u)", id), nullptr, [](Result<GVariant*> reply) {
    if (reply) g_variant_unref(*reply);
  });
  return success();
}

}  // namespace velkaris::shell::gtk
