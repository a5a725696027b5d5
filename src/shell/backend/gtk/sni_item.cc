#include "shell/backend/gtk/sni_item.h"

#include <gio/gio.h>
#include <unistd.h>

#include <string>
#include <utility>

#include "shell/backend/gtk/sni_menu.h"

namespace velkaris::shell::gtk {
namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
// Where hosts look for the item under its bus name.
constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
// A watcher that has not answered by then is taken to have refused the item; the tray stays
// with the XEmbed icon until a watcher appears again.
constexpr int kRegisterTimeoutMs = 5000;

constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionMovieName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Activate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="SecondaryActivate">
      <arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/>
    </method>
    <method name="Scroll">
      <arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/>
    </method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Hosts take pixmaps as ARGB32 in network byte order, where our images are RGBA bytes.
std::string argb32_pixels(const Image& image) {
  std::string argb;
  if (image.rgba.size() != std::size_t{image.width} * image.height * 4) return argb;
  argb.resize(image.rgba.size());
  for (std::size_t at = 0; at < image.rgba.size(); at += 4) {
    argb[at] = image.rgba[at + 3];
    argb[at + 1] = image.rgba[at];
    argb[at + 2] = image.rgba[at + 1];
    argb[at + 3] = image.rgba[at + 2];
  }
  return argb;
}

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

class BusItem final : public SniItem {
 public:
  BusItem(SniItemSpec spec, SniItemCallbacks callbacks)
      : spec_(std::move(spec)),
        callbacks_(std::move(callbacks)),
        cancellable_(g_cancellable_new()) {
    if (spec_.icon) {
      pixmap_ = argb32_pixels(*spec_.icon);
      if (!pixmap_.empty()) pixmap_size_ = {spec_.icon->width, spec_.icon->height};
    }
    g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus, this);
  }

  ~BusItem() override {
    // The answers still on their way find the cancellable cancelled and leave this alone.
    g_cancellable_cancel(cancellable_);
    g_object_unref(cancellable_);
    cancel_registration();
    if (watch_id_ != 0) g_bus_unwatch_name(watch_id_);
    if (signal_id_ != 0) g_dbus_connection_signal_unsubscribe(bus_, signal_id_);
    if (own_id_ != 0) g_bus_unown_name(own_id_);
    menu_.reset();
    if (object_id_ != 0) g_dbus_connection_unregister_object(bus_, object_id_);
    if (node_ != nullptr) g_dbus_node_info_unref(node_);
    if (bus_ != nullptr) g_object_unref(bus_);
  }

  bool registered() const override { return registered_; }
  bool settled() const override { return settled_; }

 private:
  static void on_bus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (bus == nullptr) {
      const bool gone = cancelled(error);
      g_error_free(error);
      // Without a session bus there is no watcher to find: the XEmbed icon it is.
      if (!gone) static_cast<BusItem*>(data)->settle(false);
      return;
    }
    static_cast<BusItem*>(data)->publish(bus);
  }

  void publish(GDBusConnection* bus) {
    bus_ = bus;
    // GDBus ends the process when the session bus goes away; the game is worth more than the
    // tray, which falls back to the XEmbed icon as the watcher vanishes with the bus.
    g_dbus_connection_set_exit_on_close(bus_, FALSE);
    node_ = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
    static const GDBusInterfaceVTable vtable = {on_method_call, on_get_property, nullptr, {}};
    GError* error = nullptr;
    object_id_ = g_dbus_connection_register_object(
        bus_, kItemPath, g_dbus_node_info_lookup_interface(node_, kItemInterface), &vtable, this,
        nullptr, &error);
    if (object_id_ == 0) {
      // Someone else in this process has the path already; the icon stays an XEmbed one.
      g_error_free(error);
      settle(false);
      return;
    }
    if (spec_.menu != nullptr) menu_ = publish_sni_menu(spec_.menu, kMenuPath);
    // Each icon of each process gets a name of its own, as watchers expect.
    static int item_count = 0;
    well_known_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" +
                       std::to_string(++item_count);
    own_id_ = g_bus_own_name_on_connection(bus_, well_known_name_.c_str(),
                                           G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE, on_name_acquired,
                                           on_name_lost, this, nullptr);
  }

  // The watcher is followed only once the name is settled, so that it is never told a name
  // that does not lead to the item yet.
  static void on_name_acquired(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<BusItem*>(data)->watch_watcher(true);
  }

  static void on_name_lost(GDBusConnection*, const gchar*, gpointer data) {
    static_cast<BusItem*>(data)->watch_watcher(false);
  }

  void watch_watcher(bool owns_name) {
    owns_name_ = owns_name;
    if (watch_id_ != 0) return;
    signal_id_ = g_dbus_connection_signal_subscribe(bus_, kWatcherName, kWatcherName, nullptr,
                                                    kWatcherPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                    on_watcher_signal, this, nullptr);
    watch_id_ =
        g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher_appeared, on_watcher_vanished, this, nullptr);
  }

  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer data) {
    static_cast<BusItem*>(data)->register_item();
  }

  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* self = static_cast<BusItem*>(data);
    self->cancel_registration();
    self->accepted_ = false;
    self->settle(false);
  }

  void register_item() {
    cancel_registration();
    accepted_ = false;
    registration_ = g_cancellable_new();
    // Without the name of its own (it was taken), the item is found under the connection's.
    const char* name =
        owns_name_ ? well_known_name_.c_str() : g_dbus_connection_get_unique_name(bus_);
    g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, kWatcherName,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", name), nullptr,
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, kRegisterTimeoutMs, registration_,
                           on_registered, this);
  }

  void cancel_registration() {
    if (registration_ == nullptr) return;
    g_cancellable_cancel(registration_);
    g_object_unref(registration_);
    registration_ = nullptr;
  }

  static void on_registered(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      const bool gone = cancelled(error);
      g_error_free(error);
      // A refusal or a watcher that did not answer in time: the XEmbed icon stays, and the next
      // watcher to appear is asked again.
      if (!gone) static_cast<BusItem*>(data)->settle(false);
      return;
    }
    g_variant_unref(reply);
    auto* self = static_cast<BusItem*>(data);
    self->accepted_ = true;
    self->ask_for_host();
  }

  // A watcher may run with no host to draw its items (a bare watcher, a panel that has gone):
  // the item counts as shown only while the watcher says it has one.
  void ask_for_host() {
    g_dbus_connection_call(bus_, kWatcherName, kWatcherPath, "org.freedesktop.DBus.Properties",
                           "Get",
                           g_variant_new("(ss)", kWatcherName, "IsStatusNotifierHostRegistered"),
                           G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
                           kRegisterTimeoutMs, registration_, on_host_answer, this);
  }

  static void on_host_answer(GObject* source, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
      const bool gone = cancelled(error);
      const bool timed_out = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT);
      g_error_free(error);
      // A watcher without the property is taken at its word that it has the item; one that no
      // longer answers is not.
      if (!gone) static_cast<BusItem*>(data)->settle(!timed_out);
      return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool host = !g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) ||
                      g_variant_get_boolean(value) != FALSE;
    g_variant_unref(value);
    g_variant_unref(reply);
    static_cast<BusItem*>(data)->settle(host);
  }

  static void on_watcher_signal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                const gchar* signal, GVariant*, gpointer data) {
    auto* self = static_cast<BusItem*>(data);
    const std::string_view name = signal;
    // Unregistered is not in every watcher's vocabulary, but where it is, it counts.
    if (self->accepted_ &&
        (name == "StatusNotifierHostRegistered" || name == "StatusNotifierHostUnregistered")) {
      self->ask_for_host();
    }
  }

  void settle(bool registered) {
    const bool changed = !settled_ || registered_ != registered;
    settled_ = true;
    registered_ = registered;
    if (changed && callbacks_.on_registration_changed) callbacks_.on_registration_changed();
  }

  GVariant* property(const std::string& name) const {
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(spec_.id.c_str());
    if (name == "Title") return g_variant_new_string(spec_.title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return pixmaps();
    if (name == "OverlayIconPixmap" || name == "AttentionIconPixmap") return no_pixmaps();
    if (name == "ToolTip") {
      return g_variant_new("(s@a(iiay)ss)", "", no_pixmaps(), spec_.title.c_str(), "");
    }
    if (name == "ItemIsMenu") {
      return g_variant_new_boolean(menu_ != nullptr && spec_.menu_on_left_click);
    }
    if (name == "Menu") return g_variant_new_object_path(menu_ != nullptr ? kMenuPath : "/");
    // The icon names and the movie: this item has pictures only.
    return g_variant_new_string("");
  }

  static GVariant* no_pixmaps() {
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0);
  }

  GVariant* pixmaps() const {
    if (pixmap_.empty()) return no_pixmaps();
    GVariant* bytes =
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap_.data(), pixmap_.size(), 1);
    GVariant* one = g_variant_new("(ii@ay)", static_cast<gint32>(pixmap_size_.first),
                                  static_cast<gint32>(pixmap_size_.second), bytes);
    return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), &one, 1);
  }

  static GVariant* on_get_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                   const gchar* name, GError**, gpointer data) {
    return static_cast<BusItem*>(data)->property(name);
  }

  static void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                             const gchar* method, GVariant* parameters,
                             GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<BusItem*>(data);
    // GDBus has checked the arguments against the interface before this is called. The host
    // gets its answer first: what the request sets off may take the loop a while.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    const std::string_view name = method;
    if (name == "Scroll") return;  // the tray has no use for the wheel
    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    const SniRequest request = name == "Activate"            ? SniRequest::kActivate
                               : name == "SecondaryActivate" ? SniRequest::kSecondaryActivate
                                                             : SniRequest::kContextMenu;
    if (self->callbacks_.on_request) self->callbacks_.on_request(request, x, y);
  }

  SniItemSpec spec_;
  SniItemCallbacks callbacks_;
  std::string pixmap_;  // ARGB32, network byte order
  std::pair<std::uint32_t, std::uint32_t> pixmap_size_;
  GCancellable* cancellable_;  // everything from the bus connection on
  // The registration with the current watcher, and the questions that follow it.
  GCancellable* registration_ = nullptr;
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* node_ = nullptr;
  guint object_id_ = 0;
  guint own_id_ = 0;
  guint watch_id_ = 0;
  guint signal_id_ = 0;
  std::string well_known_name_;
  bool owns_name_ = false;
  std::unique_ptr<SniMenu> menu_;
  bool settled_ = false;
  bool accepted_ = false;    // the current watcher has taken the item
  bool registered_ = false;  // ... and says it has a host that shows it
};

}  // namespace

std::unique_ptr<SniItem> start_sni_item(SniItemSpec spec, SniItemCallbacks callbacks) {
  return std::make_unique<BusItem>(std::move(spec), std::move(callbacks));
}

}  // namespace velkaris::shell::gtk
