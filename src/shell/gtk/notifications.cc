#include "shell/gtk/notifications.h"

#include <gio/gio.h>

namespace velkaris::shell::gtk {
namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// A notification service that does not answer within this time is taken to be absent.
constexpr int kTimeoutMs = 3000;

Result<GVariant*> call(const char* method, GVariant* parameters, const GVariantType* reply) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_variant_unref(g_variant_ref_sink(parameters));
    std::string message = std::string("no session bus: ") + error->message;
    g_error_free(error);
    return make_error(message);
  }
  GVariant* result =
      g_dbus_connection_call_sync(bus, kName, kPath, kName, method, parameters, reply,
                                  G_DBUS_CALL_FLAGS_NONE, kTimeoutMs, nullptr, &error);
  g_object_unref(bus);
  if (result == nullptr) {
    std::string message = std::string("the notification service failed: ") + error->message;
    g_error_free(error);
    return make_error(message);
  }
  return result;
}

}  // namespace

Result<std::uint32_t> show_notification(const std::string& app_name,
                                        const Notification& notification) {
  const std::string icon = notification.icon.value_or("");
  const std::string body = notification.body.value_or("");
  GVariant* parameters =
      g_variant_new("(susss@as@a{sv}i)", app_name.c_str(), 0u, icon.c_str(),
                    notification.title.c_str(), body.c_str(), g_variant_new_strv(nullptr, 0),
                    g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0), -1);
  GVariant* reply = VELKARIS_TRY(call("Notify", parameters, G_VARIANT_TYPE("(u)")));
  guint32 id = 0;
  g_variant_get(reply, "(u)", &id);
  g_variant_unref(reply);
  return static_cast<std::uint32_t>(id);
}

Result<void> close_notification(std::uint32_t id) {
  GVariant* reply = VELKARIS_TRY(call("CloseNotification", g_variant_new("(u)", id), nullptr));
  g_variant_unref(reply);
  return success();
}

}  // namespace velkaris::shell::gtk
