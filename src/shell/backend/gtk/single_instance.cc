#include "shell/backend/gtk/single_instance.h"

#include <gio/gio.h>

#include <cctype>

#include "shell/common/fatal.h"

namespace velkaris::shell::gtk {
namespace {

// Waits at start only: a bus that does not answer in this time is taken to be absent.
constexpr int kStartTimeoutMs = 2000;

// org.freedesktop.DBus.RequestName: fail at once rather than queue behind the owner.
constexpr guint32 kDoNotQueue = 4;
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;

constexpr const char* kInterfaceXml =
    "<node><interface name='org.freedesktop.Application'>"
    "<method name='Activate'><arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "<method name='Open'><arg type='as' name='uris' direction='in'/>"
    "<arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "<method name='ActivateAction'><arg type='s' name='action_name' direction='in'/>"
    "<arg type='av' name='parameter' direction='in'/>"
    "<arg type='a{sv}' name='platform_data' direction='in'/></method>"
    "</interface></node>";

// The object path GApplication-style callers derive from the bus name.
std::string object_path_for(const std::string& bus_name) {
  std::string path = "/";
  for (char c : bus_name) path += c == '.' ? '/' : (c == '-' ? '_' : c);
  return path;
}

std::string error_text(GError* error) {
  std::string text = error->message;
  g_error_free(error);
  return text;
}

class BusInstance final : public SingleInstance {
 public:
  BusInstance(GDBusConnection* bus, EventSink& sink) : bus_(bus), sink_(sink) {}
  ~BusInstance() override {
    if (registration_ != 0) g_dbus_connection_unregister_object(bus_, registration_);
    g_object_unref(bus_);
  }

  Result<void> serve(const std::string& path) {
    GError* error = nullptr;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, &error);
    if (node == nullptr) return make_error(error_text(error));
    static const GDBusInterfaceVTable vtable = {on_method, nullptr, nullptr, {}};
    registration_ = g_dbus_connection_register_object(bus_, path.c_str(), node->interfaces[0],
                                                      &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
    if (registration_ == 0) return make_error(error_text(error));
    return success();
  }

 private:
  // Every way of starting the program again brings the running copy forward; it takes no
  // files or actions.
  static void on_method(GDBusConnection*, const char*, const char*, const char*, const char*,
                        GVariant*, GDBusMethodInvocation* invocation, gpointer data) {
    g_dbus_method_invocation_return_value(invocation, nullptr);
    static_cast<BusInstance*>(data)->sink_.second_instance();
  }

  GDBusConnection* bus_;
  EventSink& sink_;
  guint registration_ = 0;
};

}  // namespace

std::string instance_bus_name(std::string_view identifier) {
  std::string name;
  bool element_start = true;
  for (char c : identifier) {
    if (c == '.') {
      if (element_start) name += '_';
      name += '.';
      element_start = true;
      continue;
    }
    const bool allowed = std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
    if (element_start && std::isdigit(static_cast<unsigned char>(c)) != 0) name += '_';
    name += allowed ? c : '_';
    element_start = false;
  }
  if (element_start) name += '_';
  // A bus name needs two elements.
  if (name.find('.') == std::string::npos) name = "vlks." + name;
  return name;
}

Result<InstanceClaim> claim_single_instance(std::string_view identifier, EventSink& sink,
                                            std::unique_ptr<SingleInstance>& held,
                                            const std::function<void(const std::string&)>& warn) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) return make_error("no session bus: " + error_text(error));
  // A session bus that closes must not end the game with it (GDBus's default).
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  const std::string name = instance_bus_name(identifier);
  const std::string path = object_path_for(name);

  // Served before the name is taken, so that no start finds the name without the object.
  auto instance = std::make_unique<BusInstance>(bus, sink);
  VELKARIS_TRY(instance->serve(path));
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
      g_variant_new("(su)", name.c_str(), kDoNotQueue), G_VARIANT_TYPE("(u)"),
      G_DBUS_CALL_FLAGS_NONE, kStartTimeoutMs, nullptr, &error);
  if (reply == nullptr) return make_error("cannot ask for " + name + ": " + error_text(error));
  guint32 answer = 0;
  g_variant_get(reply, "(u)", &answer);
  g_variant_unref(reply);
  if (answer == kPrimaryOwner || answer == kAlreadyOwner) {
    held = std::move(instance);
    return InstanceClaim::kFirst;
  }

  GVariantBuilder platform_data;
  g_variant_builder_init(&platform_data, G_VARIANT_TYPE("a{sv}"));
  if (const char* startup_id = g_getenv("DESKTOP_STARTUP_ID")) {
    // The launcher's busy cursor belongs to the window that comes forward.
    g_variant_builder_add(&platform_data, "{sv}", "desktop-startup-id",
                          g_variant_new_string(startup_id));
  }
  reply = g_dbus_connection_call_sync(
      bus, name.c_str(), path.c_str(), "org.freedesktop.Application", "Activate",
      g_variant_new("(a{sv})", &platform_data), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      kStartTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    // Two engines on one profile would spoil it: this start ends all the same.
    warn(program_message("another copy is running but did not come forward (" + error_text(error) +
                         ")\n"));
    return InstanceClaim::kHandedOver;
  }
  g_variant_unref(reply);
  return InstanceClaim::kHandedOver;
}

}  // namespace velkaris::shell::gtk
